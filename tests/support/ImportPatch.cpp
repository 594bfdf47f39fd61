#include "ImportPatch.h"

#include <cstring>

void WriteImportSlot(void** slot, void* value) {
    DWORD old = 0;
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), old, &old);
}

void ForEachImport(
    HMODULE module,
    const std::function<bool(const char* dll, const char* function, void** slot)>& visit) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE)
        return;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress)
        return;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name; ++import) {
        const char* dll = reinterpret_cast<const char*>(base + import->Name);
        // Names come from the import-name table: a bound slot may hold a forwarded address.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (visit(dll, reinterpret_cast<const char*>(byName->Name),
                      reinterpret_cast<void**>(&slots->u1.Function)))
                return;
        }
    }
}

void** FindImportSlot(HMODULE module, const char* dll, const char* function) {
    void** found = nullptr;
    ForEachImport(module, [&](const char* from, const char* name, void** slot) {
        if ((dll && _stricmp(from, dll) != 0) || strcmp(name, function) != 0)
            return false;
        found = slot;
        return true;
    });
    return found;
}

ImportPatch::ImportPatch(HMODULE module, const char* dll, const char* function,
                         const void* replacement) {
    m_slot = FindImportSlot(module, dll, function);
    if (!m_slot)
        return;
    m_original = *m_slot;
    WriteImportSlot(m_slot, const_cast<void*>(replacement));
}

ImportPatch::~ImportPatch() {
    if (m_slot)
        WriteImportSlot(m_slot, m_original);
}
