// The server file of a class.
#include "ServerFile.h"

#include "AppBranch.h"
#include "ClassIdentity.h"
#include "ModuleState.h"
#include "RegistryValue.h"
#include "Results.h"
#include "quenzel_exports.h"

#include <cstring>

namespace quenzel {

namespace {

// Opens root\<prefix>LocalServer32, else root\<prefix>InprocServer32; the
// error of the second open when neither opens.
LONG OpenServerKey(HKEY root, const GUserText& prefix, RegistryKey& key) {
    GUserText local(prefix);
    local += L"LocalServer32";
    if (RegOpenKeyExA(root, local, 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    GUserText inproc(prefix);
    inproc += L"InprocServer32";
    return RegOpenKeyExA(root, inproc, 0, KEY_QUERY_VALUE, key.put());
}

GUserText ClassPrefix(const wchar_t* start, const CLSID& clsid) {
    GUserText prefix = WideText(start);
    prefix.MultiCat(2, BracedClsid(clsid).text, L"\\");
    return prefix;
}

// The class's ProgID key in the branch. A missing key is no failure; a value
// that cannot be read is (and leaves no ProgID), and so is one that is not
// REG_SZ (whose text stays).
HRESULT ReadBranchProgId(const GUserText& prefix, char* progId) {
    GUserText path(prefix);
    path += L"ProgID";
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return S_OK;
    const RegistryValue read = ReadRegistryValue(key.get(), nullptr, progId, ServerPathSize);
    key.reset();
    // A value stored without its terminator is cut inside the buffer.
    progId[read.size < ServerPathSize ? read.size : ServerPathSize - 1] = '\0';
    if (read.error) {
        progId[0] = '\0';
        return FromWin32Error(read.error);
    }
    return read.type == REG_SZ ? S_OK : QUENZEL_E_NOT_A_STRING;
}

}  // namespace

HRESULT BranchServerFile(const CLSID& clsid, char* file, char* branchProgId) {
    AppRegistryBranch branch;
    if (!branch.Identified())
        return E_FAIL;
    const GUserText prefix = branch.Key(ClassPrefix(L"\\CLSID\\", clsid).Text());
    HRESULT status = S_OK;
    {
        RegistryKey key;
        if (LONG error = OpenServerKey(HKEY_LOCAL_MACHINE, prefix, key)) {
            status = FromWin32Error(error);
        } else {
            char path[ServerPathSize];
            const RegistryValue read = ReadRegistryValue(key.get(), nullptr, path, ServerPathSize);
            key.reset();
            // Any other type sends the search on, even when the read failed.
            status = read.type != REG_SZ ? QUENZEL_E_NOT_A_STRING
                     : read.error        ? FromWin32Error(read.error)
                                         : S_OK;
            if (SUCCEEDED(status) && file)
                lstrcpynA(file, path, ServerPathSize);
        }
    }
    if (branchProgId) {
        const HRESULT progIdStatus = ReadBranchProgId(prefix, branchProgId);
        if (SUCCEEDED(status))
            status = progIdStatus;
    }
    return status;
}

HRESULT StandardServerFile(const CLSID& clsid, char* file, bool followCodeBase) {
    RegistryKey key;
    if (LONG error = OpenServerKey(HKEY_CLASSES_ROOT, ClassPrefix(L"CLSID\\", clsid), key))
        return FromWin32Error(error);
    // One byte more than is read, so that a value stored without its
    // terminator still ends here.
    char path[ServerPathSize + 1] = {};
    const RegistryValue server = ReadRegistryValue(key.get(), nullptr, path, ServerPathSize);
    if (server.error)
        return FromWin32Error(server.error);
    DWORD type = server.type;
    // A managed server is registered through the runtime's loader; the
    // assembly itself is its code base. The test is case-sensitive.
    if (followCodeBase && strstr(path, "mscoree.dll")) {
        char codeBase[ServerPathSize + 1] = {};
        const RegistryValue base =
            ReadRegistryValue(key.get(), "CodeBase", codeBase, ServerPathSize);
        if (base.error)
            return FromWin32Error(base.error);
        type = base.type;
        const char* rest = strncmp(codeBase, "file:///", 8) == 0 ? codeBase + 8 : codeBase;
        lstrcpynA(path, rest, ServerPathSize);
    }
    key.reset();
    if (type != REG_SZ)
        return QUENZEL_E_NOT_A_STRING;
    if (file)
        lstrcpynA(file, path, ServerPathSize);
    return S_OK;
}

HRESULT LocateServerFile(const CLSID& clsid, char* file) {
    const HRESULT branch = BranchServerFile(clsid, file);
    if (SUCCEEDED(branch))
        return branch;
    return StandardServerFile(clsid, file);
}

}  // namespace quenzel
