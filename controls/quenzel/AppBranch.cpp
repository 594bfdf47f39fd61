#include "AppBranch.h"

#include "HostEngine.h"
#include "ModuleState.h"

AppRegistryBranch::AppRegistryBranch() {
    CLSID application = GUID_NULL;
    const HRESULT hr = QueryHostApplication(m_engine, &application);
    if (IdentifiesApplication(hr, application) &&
        FAILED(ProgIDFromCLSID(application, m_progId.put())))
        m_progId.reset();
}

HRESULT ReadBranchString(RegistryKey& key, char* buffer, DWORD& size) {
    DWORD type = REG_NONE;
    const LONG read =
        RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    key.reset();
    if (type != REG_SZ)
        return E_NOT_A_STRING;
    return read ? FoldRegistryError(read) : S_OK;
}

GUserText AppRegistryBranch::Key(const wchar_t* part) const {
    GUserText key(L"Software\\Veldastrom\\Applications\\", 0, -1);
    key.MultiCat(2, m_progId.get(), part);
    return key;
}
