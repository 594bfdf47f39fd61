#include "TestRegistry.h"

#include "Handles.h"

#include <objbase.h>

#include <stdexcept>
#include <string>

using namespace quenzel::handles;

namespace {

bool KeyExists(HKEY root, const std::string& path, REGSAM view) {
    RegistryKey key;
    return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

bool ValueExists(HKEY root, const std::string& path, const std::string& name, REGSAM view) {
    RegistryKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS)
        return false;
    return RegQueryValueExA(key.get(), name.empty() ? nullptr : name.c_str(), nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS;
}

// A write refused with ERROR_ACCESS_DENIED means a run without the rights to
// write HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE, which is worth saying.
[[noreturn]] void Refused(const std::string& what, LONG error) {
    std::string text = "TestRegistry: cannot " + what + " (error " + std::to_string(error) + ")";
    if (error == ERROR_ACCESS_DENIED)
        text +=
            ": access denied; the tests write the machine's registry and need to run from an "
            "elevated prompt";
    throw std::runtime_error(text);
}

}  // namespace

TestRegistry::~TestRegistry() {
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) {
        if (it->made == Made::KeyOnTheWay) {
            // Refused while it has subkeys.
            RegDeleteKeyExA(it->root, it->path.c_str(), m_view, 0);
        } else if (it->made == Made::Key) {
            // The key is opened in the view it was written in, and what lies
            // below it goes through that handle.
            RegistryKey key;
            if (RegOpenKeyExA(it->root, it->path.c_str(), 0, KEY_ALL_ACCESS | m_view, key.put()) ==
                ERROR_SUCCESS)
                RegDeleteTreeA(key.get(), nullptr);
            key.reset();
            RegDeleteKeyExA(it->root, it->path.c_str(), m_view, 0);
        } else {
            RegistryKey key;
            if (RegOpenKeyExA(it->root, it->path.c_str(), 0, KEY_SET_VALUE | m_view, key.put()) ==
                ERROR_SUCCESS)
                RegDeleteValueA(key.get(), it->value.empty() ? nullptr : it->value.c_str());
        }
    }
}

void TestRegistry::HoldSharedName(const std::string& name) {
    m_held.push_back(std::make_unique<SharedName>(name));
}

void TestRegistry::CreateKey(HKEY root, const std::string& path) {
    // Every key of the path that is new, outermost first.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string prefix = path.substr(0, end);
        if (!KeyExists(root, prefix, m_view))
            m_created.push_back(
                {root, prefix, "", end == path.size() ? Made::Key : Made::KeyOnTheWay});
        start = end + 1;
    }
    RegistryKey key;
    if (const LONG error = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS | m_view, nullptr, key.put(), nullptr))
        Refused("create " + path, error);
}

void TestRegistry::SetValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                            const void* data, DWORD size) {
    const bool keyExisted = KeyExists(root, path, m_view);
    CreateKey(root, path);
    if (keyExisted && !ValueExists(root, path, name, m_view))
        m_created.push_back({root, path, name, Made::Value});
    RegistryKey key;
    if (const LONG error = RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE | m_view, key.put()))
        Refused("open " + path, error);
    const LONG result = RegSetValueExA(key.get(), name.empty() ? nullptr : name.c_str(), 0, type,
                                       static_cast<const BYTE*>(data), size);
    key.reset();
    if (result != ERROR_SUCCESS)
        Refused("set " + path + "\\" + name, result);
}

void TestRegistry::SetString(HKEY root, const std::string& path, const std::string& name,
                             const std::string& text, DWORD type) {
    SetValue(root, path, name, type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void TestRegistry::SetDword(HKEY root, const std::string& path, const std::string& name,
                            DWORD value) {
    SetValue(root, path, name, REG_DWORD, &value, sizeof value);
}

void TestRegistry::RegisterProgId(const std::string& progId, const std::string& bracedClsid) {
    SetString(HKEY_CLASSES_ROOT, progId + "\\CLSID", "", bracedClsid);
    SetString(HKEY_CLASSES_ROOT, "CLSID\\" + bracedClsid + "\\ProgID", "", progId);
}

std::string BracedGuid(const GUID& guid) {
    wchar_t wide[40] = {};
    StringFromGUID2(guid, wide, 40);
    char text[40] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

GUID GuidFromText(const std::string& braced) {
    wchar_t wide[40] = {};
    MultiByteToWideChar(CP_ACP, 0, braced.c_str(), -1, wide, 40);
    GUID guid = GUID_NULL;
    if (FAILED(CLSIDFromString(wide, &guid)))
        throw std::runtime_error("not a GUID: " + braced);
    return guid;
}
