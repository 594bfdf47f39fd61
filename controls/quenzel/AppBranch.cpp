/*
 * Resolves the host application to a ProgID once, at construction, and builds registry paths from
 * it; callers test Identified() before Key(), whose path needs that ProgID.
 */
#include "AppBranch.h"

#include "HostEngine.h"

namespace quenzel {

AppRegistryBranch::AppRegistryBranch() {
    CLSID application = GUID_NULL;
    const HRESULT hr = QueryHostApplication(m_engine, &application);
    if (IdentifiesApplication(hr, application) &&
        FAILED(ProgIDFromCLSID(application, m_progId.put())))
        m_progId.reset();
}

GUserText AppRegistryBranch::Key(const wchar_t* part) const {
    GUserText key = WideText(L"Software\\Veldastrom\\Applications\\");
    key.MultiCat(2, m_progId.get(), part);
    return key;
}

}  // namespace quenzel
