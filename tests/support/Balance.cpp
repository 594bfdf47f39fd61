/*
 * Counts what one module takes and gives back through its imports: registry keys, loaded modules,
 * task memory, BSTRs and heap blocks. The constructor puts the hooks here in place of those
 * imports and keeps the functions behind them in g_original; a hook passes its call on and notes
 * the outcome in the Balance that g_balance points to. Handles taken wait in m_open under their
 * kind until released, and a release without a match adds to m_unmatched. The queries at the end
 * read these two maps. Hooks and originals are shared by the process, so one Balance records at a
 * time.
 */
#include "Balance.h"

#include <objbase.h>
#include <oleauto.h>

#include <sstream>

namespace {

// The Balance that records now, not owned; while it is null the hooks only forward.
Balance* g_balance = nullptr;

// decltype takes each type from the system headers, calling convention included, so a hook's call
// fits the real function. A member is null until a patch for it has installed.
struct Originals {
    decltype(&RegOpenKeyExA) regOpenA;
    decltype(&RegOpenKeyExW) regOpenW;
    decltype(&RegCloseKey) regClose;
    decltype(&LoadLibraryA) loadA;
    decltype(&LoadLibraryW) loadW;
    decltype(&LoadLibraryExA) loadExA;
    decltype(&LoadLibraryExW) loadExW;
    decltype(&FreeLibrary) freeLibrary;
    decltype(&CoTaskMemAlloc) taskAlloc;
    decltype(&CoTaskMemFree) taskFree;
    decltype(&ProgIDFromCLSID) progIdFromClsid;
    decltype(&StringFromCLSID) stringFromClsid;
    decltype(&SysAllocString) sysAlloc;
    decltype(&SysAllocStringLen) sysAllocLen;
    decltype(&SysAllocStringByteLen) sysAllocByteLen;
    decltype(&SysFreeString) sysFree;
    decltype(&VariantClear) variantClear;
    decltype(&HeapAlloc) heapAlloc;
    decltype(&HeapReAlloc) heapReAlloc;
    decltype(&HeapFree) heapFree;
} g_original;

LONG WINAPI HookRegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
    const LONG result = g_original.regOpenA(root, path, options, access, key);
    // A failed open leaves no key to close, so only a success is recorded, and only then is *key
    // read.
    if (result == ERROR_SUCCESS && g_balance) {
        g_balance->Called("RegOpenKeyExA");
        // The wide hook records its key without noting the path.
        g_balance->NoteKey(path);
        g_balance->Acquired("registry key", *key);
    }
    return result;
}

LONG WINAPI HookRegOpenKeyExW(HKEY root, LPCWSTR path, DWORD options, REGSAM access, PHKEY key) {
    const LONG result = g_original.regOpenW(root, path, options, access, key);
    if (result == ERROR_SUCCESS && g_balance) {
        g_balance->Called("RegOpenKeyExW");
        g_balance->Acquired("registry key", *key);
    }
    return result;
}

LONG WINAPI HookRegCloseKey(HKEY key) {
    const LONG result = g_original.regClose(key);
    // Recorded whatever the close returned: closing the same key twice leaves one unmatched
    // release.
    if (g_balance) {
        g_balance->Called("RegCloseKey");
        g_balance->Released("registry key", key);
    }
    return result;
}

// Common end of the four load hooks. A load that failed has nothing to free and is not counted as
// a call either.
HMODULE Loaded(HMODULE module, const char* function) {
    if (module && g_balance) {
        g_balance->Called(function);
        g_balance->Acquired("module", module);
    }
    return module;
}

HMODULE WINAPI HookLoadLibraryA(LPCSTR name) {
    // Noted before the load, so a name that fails to load is noted too. The wide hooks note no
    // name.
    if (g_balance)
        g_balance->NoteLoad(name);
    return Loaded(g_original.loadA(name), "LoadLibraryA");
}

HMODULE WINAPI HookLoadLibraryW(LPCWSTR name) {
    return Loaded(g_original.loadW(name), "LoadLibraryW");
}

HMODULE WINAPI HookLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
    if (g_balance)
        g_balance->NoteLoad(name);
    return Loaded(g_original.loadExA(name, file, flags), "LoadLibraryExA");
}

HMODULE WINAPI HookLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    return Loaded(g_original.loadExW(name, file, flags), "LoadLibraryExW");
}

BOOL WINAPI HookFreeLibrary(HMODULE module) {
    const BOOL result = g_original.freeLibrary(module);
    if (g_balance) {
        g_balance->Called("FreeLibrary");
        g_balance->Released("module", module);
    }
    return result;
}

LPVOID WINAPI HookCoTaskMemAlloc(SIZE_T size) {
    void* memory = g_original.taskAlloc(size);
    if (memory && g_balance)
        g_balance->Acquired("task memory", memory);
    return memory;
}

void WINAPI HookCoTaskMemFree(LPVOID memory) {
    // Freeing null is allowed and does nothing, so it must not count as an unmatched release.
    if (memory && g_balance)
        g_balance->Released("task memory", memory);
    g_original.taskFree(memory);
}

// COM allocates the string itself, out of sight of the CoTaskMemAlloc hook, but the caller frees
// it with CoTaskMemFree. It is counted in here as task memory so that this release finds its
// match.
HRESULT WINAPI HookProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    const HRESULT hr = g_original.progIdFromClsid(clsid, progId);
    if (SUCCEEDED(hr) && progId && *progId && g_balance)
        g_balance->Acquired("task memory", *progId);
    return hr;
}

HRESULT WINAPI HookStringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    const HRESULT hr = g_original.stringFromClsid(clsid, text);
    if (SUCCEEDED(hr) && text && *text && g_balance)
        g_balance->Acquired("task memory", *text);
    return hr;
}

// SysAllocString gives null for null text as well as on failure; neither leaves anything to free.
BSTR Allocated(BSTR text) {
    if (text && g_balance)
        g_balance->Acquired("BSTR", text);
    return text;
}

BSTR WINAPI HookSysAllocString(const OLECHAR* text) { return Allocated(g_original.sysAlloc(text)); }
BSTR WINAPI HookSysAllocStringLen(const OLECHAR* text, UINT length) {
    return Allocated(g_original.sysAllocLen(text, length));
}
BSTR WINAPI HookSysAllocStringByteLen(LPCSTR text, UINT length) {
    return Allocated(g_original.sysAllocByteLen(text, length));
}
void WINAPI HookSysFreeString(BSTR text) {
    if (text && g_balance)
        g_balance->Released("BSTR", text);
    g_original.sysFree(text);
}

// VariantClear frees a BSTR inside oleaut32, out of the hooks' sight. Only
// one the module allocated itself counts; those oleaut32 made (results of
// Invoke, say) were never counted in.
HRESULT WINAPI HookVariantClear(VARIANTARG* value) {
    // Looked at before the real call, which sets vt to VT_EMPTY and leaves no string to identify.
    if (value && value->vt == VT_BSTR && value->bstrVal && g_balance)
        g_balance->ReleasedIfAcquired("BSTR", value->bstrVal);
    return g_original.variantClear(value);
}

LPVOID WINAPI HookHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    void* memory = g_original.heapAlloc(heap, flags, size);
    if (memory && g_balance)
        g_balance->Acquired("heap block", memory);
    return memory;
}

LPVOID WINAPI HookHeapReAlloc(HANDLE heap, DWORD flags, LPVOID old, SIZE_T size) {
    void* memory = g_original.heapReAlloc(heap, flags, old, size);
    // A failed HeapReAlloc leaves the old block valid and still owned, so nothing changes. On
    // success the old address goes out before the new one comes in: if the block was resized in
    // place both are the same address, and it has to end up open.
    if (memory && g_balance) {
        g_balance->Released("heap block", old);
        g_balance->Acquired("heap block", memory);
    }
    return memory;
}

BOOL WINAPI HookHeapFree(HANDLE heap, DWORD flags, LPVOID memory) {
    if (memory && g_balance)
        g_balance->Released("heap block", memory);
    return g_original.heapFree(heap, flags, memory);
}

}  // namespace

Balance::Balance(HMODULE module) {
    struct Hook {
        const char* name;
        const void* replacement;
        // Address of the g_original member, as void* so that one table can hold members of
        // different function types.
        void* original;
    };
    const Hook hooks[] = {
        {"RegOpenKeyExA", reinterpret_cast<const void*>(&HookRegOpenKeyExA), &g_original.regOpenA},
        {"RegOpenKeyExW", reinterpret_cast<const void*>(&HookRegOpenKeyExW), &g_original.regOpenW},
        {"RegCloseKey", reinterpret_cast<const void*>(&HookRegCloseKey), &g_original.regClose},
        {"LoadLibraryA", reinterpret_cast<const void*>(&HookLoadLibraryA), &g_original.loadA},
        {"LoadLibraryW", reinterpret_cast<const void*>(&HookLoadLibraryW), &g_original.loadW},
        {"LoadLibraryExA", reinterpret_cast<const void*>(&HookLoadLibraryExA), &g_original.loadExA},
        {"LoadLibraryExW", reinterpret_cast<const void*>(&HookLoadLibraryExW), &g_original.loadExW},
        {"FreeLibrary", reinterpret_cast<const void*>(&HookFreeLibrary), &g_original.freeLibrary},
        {"CoTaskMemAlloc", reinterpret_cast<const void*>(&HookCoTaskMemAlloc),
         &g_original.taskAlloc},
        {"CoTaskMemFree", reinterpret_cast<const void*>(&HookCoTaskMemFree), &g_original.taskFree},
        {"ProgIDFromCLSID", reinterpret_cast<const void*>(&HookProgIDFromCLSID),
         &g_original.progIdFromClsid},
        {"StringFromCLSID", reinterpret_cast<const void*>(&HookStringFromCLSID),
         &g_original.stringFromClsid},
        {"SysAllocString", reinterpret_cast<const void*>(&HookSysAllocString),
         &g_original.sysAlloc},
        {"SysAllocStringLen", reinterpret_cast<const void*>(&HookSysAllocStringLen),
         &g_original.sysAllocLen},
        {"SysAllocStringByteLen", reinterpret_cast<const void*>(&HookSysAllocStringByteLen),
         &g_original.sysAllocByteLen},
        {"SysFreeString", reinterpret_cast<const void*>(&HookSysFreeString), &g_original.sysFree},
        {"VariantClear", reinterpret_cast<const void*>(&HookVariantClear),
         &g_original.variantClear},
        {"HeapAlloc", reinterpret_cast<const void*>(&HookHeapAlloc), &g_original.heapAlloc},
        {"HeapReAlloc", reinterpret_cast<const void*>(&HookHeapReAlloc), &g_original.heapReAlloc},
        {"HeapFree", reinterpret_cast<const void*>(&HookHeapFree), &g_original.heapFree},
    };
    for (const Hook& hook : hooks) {
        auto patch = std::make_unique<ImportPatch>(module, nullptr, hook.name, hook.replacement);
        // A patch that did not install is dropped here, and its member of g_original keeps the
        // value it had.
        if (patch->Installed()) {
            *static_cast<void**>(hook.original) = patch->Original<void*>();
            m_patches.push_back(std::move(patch));
        }
    }
    // Set last, so a hook entered while the imports are being replaced records nothing.
    g_balance = this;
}

Balance::~Balance() {
    // The patches go first, while g_balance and the maps are still there for a hook to use.
    m_patches.clear();
    // A Balance made later has taken g_balance over, and ending this one must not stop its
    // recording.
    if (g_balance == this)
        g_balance = nullptr;
}

// The kind is the key that pairs the hooks: a release finds its handle only under the same text it
// was acquired with.
void Balance::Acquired(const char* kind, const void* handle) { m_open[kind].emplace(handle, 0); }

// Takes out the open handle, or counts the release as unmatched. Looking up m_open[kind] also
// creates an empty entry for a new kind, so the queries test for open handles and not for the
// kind's presence.
void Balance::Released(const char* kind, const void* handle) {
    auto& open = m_open[kind];
    auto found = open.find(handle);
    if (found != open.end())
        open.erase(found);
    else
        ++m_unmatched[kind];
}

// Erasing an absent key does nothing, so unlike Released this leaves m_unmatched alone.
void Balance::ReleasedIfAcquired(const char* kind, const void* handle) {
    m_open[kind].erase(handle);
}

// heapToo matters for blocks still open only; an unmatched heap release never counts here. With
// one such release and nothing else, Balanced(true) is true, while
// BalancedBesidesForeignBstrs(true) is false.
bool Balance::Balanced(bool heapToo) const {
    for (const auto& [kind, open] : m_open)
        if (!open.empty() && (heapToo || kind != "heap block"))
            return false;
    for (const auto& [kind, count] : m_unmatched)
        if (count && kind != "heap block")
            return false;
    return true;
}

// The memory and BSTR hooks do not add to these counts. Opens and loads count when they succeed,
// RegCloseKey and FreeLibrary at every call.
int Balance::Calls(const std::string& function) const {
    auto found = m_calls.find(function);
    return found == m_calls.end() ? 0 : found->second;
}

// Lets pass BSTRs released without having been counted in, such as those oleaut32 made. A BSTR the
// module allocated and kept still fails.
bool Balance::BalancedBesidesForeignBstrs(bool heapToo) const {
    for (const auto& [kind, open] : m_open)
        if (!open.empty() && (heapToo || kind != "heap block"))
            return false;
    for (const auto& [kind, count] : m_unmatched)
        if (count && kind != "BSTR" && (heapToo || kind != "heap block"))
            return false;
    return true;
}

// Empty when nothing is open or unmatched; two modules left open give "2 module(s) not released;
// ". Heap blocks are listed as well, so there can be text here although Balanced(false) is true.
std::string Balance::Report() const {
    std::ostringstream report;
    for (const auto& [kind, open] : m_open)
        if (!open.empty())
            report << open.size() << " " << kind << "(s) not released; ";
    for (const auto& [kind, count] : m_unmatched)
        if (count)
            report << count << " " << kind << "(s) released that were not acquired; ";
    return report.str();
}
