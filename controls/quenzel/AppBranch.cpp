#include "AppBranch.h"

#include "HostEngine.h"

AppRegistryBranch::AppRegistryBranch() {
    CLSID application = GUID_NULL;
    const HRESULT hr = QueryHostApplication(m_engine, &application);
    if (IdentifiesApplication(hr, application) &&
        FAILED(ProgIDFromCLSID(application, m_progId.put())))
        m_progId.reset();
}

GUserText AppRegistryBranch::Key(const wchar_t* part) const {
    GUserText key(L"Software\\Veldastrom\\Applications\\", 0, -1);
    key.MultiCat(2, m_progId.get(), part);
    return key;
}
