// A name that the test programs of both pointer sizes share and must not use
// at once: a key the library names (the probe's ProgID), or the one mouse
// cursor of the desktop. Held through a mutex of the session, which a 32- and
// a 64-bit program running beside each other both see.
#pragma once

#include <windows.h>

#include <string>

class SharedName {
public:
    // Waits until no other test program holds the name (five minutes at the
    // most, then throws std::runtime_error) and holds it until destroyed.
    explicit SharedName(const std::string& name);
    ~SharedName();
    SharedName(const SharedName&) = delete;
    SharedName& operator=(const SharedName&) = delete;

private:
    HANDLE m_mutex;
};
