/*
 * Redirects one imported function of one loaded module by overwriting its slot in the module's
 * import address table. The constructor finds the slot through the PE headers, keeps the old
 * address and writes the new one; the destructor puts the old one back. Only calls made through
 * that module's table are diverted, and the module must stay loaded for as long as the patch
 * lives.
 */
#include "ImportPatch.h"

#include <cstring>

namespace {

void WriteSlot(void** slot, void* value) {
    DWORD old = 0;
    // lld makes the import table read-only.
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), old, &old);
}

}  // namespace

// A null dll searches the imports from every library. The result is null when nothing matches.
void** FindImportSlot(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress)
        return nullptr;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name; ++import) {
        if (dll && _stricmp(reinterpret_cast<const char*>(base + import->Name), dll) != 0)
            continue;
        // Names come from the import-name table: a bound slot may hold a forwarded address.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        // The two tables run in parallel, the nth name belonging to the nth slot, so they must
        // advance together.
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name entry to follow.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

ImportPatch::ImportPatch(HMODULE module, const char* dll, const char* function,
                         const void* replacement) {
    // When the import is missing, m_slot stays null and the destructor writes nothing.
    m_slot = FindImportSlot(module, dll, function);
    if (!m_slot)
        return;
    m_original = *m_slot;
    WriteSlot(m_slot, const_cast<void*>(replacement));
}

ImportPatch::~ImportPatch() {
    if (m_slot)
        WriteSlot(m_slot, m_original);
}
