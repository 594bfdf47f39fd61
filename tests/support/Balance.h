// Counts what a module acquires and releases through its import table:
// registry keys, modules, task memory, BSTRs and heap blocks. One Balance at a
// time; install it after the module is loaded and read it before it goes.
#pragma once

#include "ImportPatch.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Balance {
public:
    explicit Balance(HMODULE module);
    ~Balance();
    Balance(const Balance&) = delete;
    Balance& operator=(const Balance&) = delete;

    // True when every key, module, task-memory block and BSTR acquired since
    // the start has been released again. Heap blocks count only when asked,
    // since texts cached for the process's life stay on the heap.
    bool Balanced(bool heapToo = false) const;
    // The same, except that BSTRs released without having been acquired
    // through the module pass: oleaut32 hands out some itself (a type's
    // description, its help file), which the library then frees. With
    // heapToo, heap blocks released that were not acquired count as well.
    bool BalancedBesidesForeignBstrs(bool heapToo = false) const;
    std::string Report() const;

    // Successful calls of an import so far ("RegOpenKeyExA", "FreeLibrary"...).
    int Calls(const std::string& function) const;
    // The names passed to LoadLibraryA/LoadLibraryExA so far, in order.
    const std::vector<std::string>& LoadedNames() const { return m_loadedNames; }
    // The key paths passed to successful RegOpenKeyExA calls, in order.
    const std::vector<std::string>& OpenedKeys() const { return m_openedKeys; }

    // Bookkeeping, for the hooks.
    void Acquired(const char* kind, const void* handle);
    void Released(const char* kind, const void* handle);
    void ReleasedIfAcquired(const char* kind, const void* handle);
    void Called(const char* function) { ++m_calls[function]; }
    void NoteLoad(const char* name) { m_loadedNames.emplace_back(name ? name : "(null)"); }
    void NoteKey(const char* path) { m_openedKeys.emplace_back(path ? path : "(null)"); }

private:
    std::vector<std::unique_ptr<ImportPatch>> m_patches;
    std::map<std::string, std::multimap<const void*, int>> m_open;  // kind -> handle
    std::map<std::string, int> m_calls;
    std::map<std::string, int> m_unmatched;
    std::vector<std::string> m_loadedNames;
    std::vector<std::string> m_openedKeys;
};
