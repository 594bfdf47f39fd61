// Registry keys and values written for one test and removed afterwards.
// Keys that did not exist before are deleted with everything below them when
// the object goes; values written into keys that did exist are deleted.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TestRegistry {
public:
    TestRegistry() = default;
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

private:
    struct Created {
        HKEY root;
        std::string path;
        std::string value;  // empty path part: a whole key
        bool wholeKey;
    };
    std::vector<Created> m_created;
};

// "{...}" of a GUID, and back.
std::string BracedGuid(const GUID& guid);
GUID GuidFromText(const std::string& braced);
