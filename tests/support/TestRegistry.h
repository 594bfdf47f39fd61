// Registry keys and values written for one test and removed afterwards.
// A key the test names that did not exist before is deleted with everything
// below it when the object goes; keys made on the way to it only while
// nothing else lies below them, since a test program running beside this one
// (the other pointer size's) may have put its own keys there meanwhile.
// Values written into keys that did exist are deleted.
#pragma once

#include <windows.h>

#include "SharedName.h"

#include <memory>
#include <string>
#include <vector>

class TestRegistry {
public:
    // view: 0 for this process's own view of the registry, or KEY_WOW64_64KEY
    // or KEY_WOW64_32KEY for the one that flag names.
    explicit TestRegistry(REGSAM view = 0) : m_view(view) {}
    ~TestRegistry();
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;

    void CreateKey(HKEY root, const std::string& path);
    // name "" is the key's default value.
    void SetValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                  const void* data, DWORD size);
    void SetString(HKEY root, const std::string& path, const std::string& name,
                   const std::string& text, DWORD type = REG_SZ);
    void SetDword(HKEY root, const std::string& path, const std::string& name, DWORD value);

    // Registers a ProgID <-> CLSID pair the standard way (HKEY_CLASSES_ROOT).
    void RegisterProgId(const std::string& progId, const std::string& bracedClsid);

    // For a key whose name the tests cannot make their own (the probe's
    // ProgID, which the library names): waits until no other test program,
    // of either pointer size, holds the name, and holds it until this
    // object's keys are gone.
    void HoldSharedName(const std::string& name);

private:
    enum class Made { Value, Key, KeyOnTheWay };
    struct Created {
        HKEY root;
        std::string path;
        std::string value;  // Made::Value only
        Made made;
    };
    REGSAM m_view;
    // Members go after the destructor has removed the keys: so do the names.
    std::vector<std::unique_ptr<SharedName>> m_held;
    std::vector<Created> m_created;
};

// "{...}" of a GUID, and back.
std::string BracedGuid(const GUID& guid);
GUID GuidFromText(const std::string& braced);
