// Replaces one entry of a module's import table for the life of the object:
// every call that module makes to the function then reaches the replacement.
#pragma once

#include <windows.h>

#include <functional>

class ImportPatch {
public:
    // dll may be null to match the function in whichever DLL it is imported from.
    ImportPatch(HMODULE module, const char* dll, const char* function, const void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    bool Installed() const { return m_slot != nullptr; }
    // For a module that is unloaded while patched: nothing is restored.
    void Abandon() { m_slot = nullptr; }
    // The function the slot held before, to be called by the replacement.
    template <class Function>
    Function Original() const {
        return reinterpret_cast<Function>(m_original);
    }

private:
    void** m_slot = nullptr;
    void* m_original = nullptr;
};

// The slot of function in module's import table, or null.
void** FindImportSlot(HMODULE module, const char* dll, const char* function);

// Calls visit(dll, function, slot) for each import of module by name, in the
// table's order, until visit returns true.
void ForEachImport(
    HMODULE module,
    const std::function<bool(const char* dll, const char* function, void** slot)>& visit);

// Writes an import slot (lld makes the table read-only).
void WriteImportSlot(void** slot, void* value);
