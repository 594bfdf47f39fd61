/*
 * Puts code of its own behind a module's import slots to learn what the module calls and how much
 * memory it holds. CallCounter walks the imports twice, once to size its arrays and once to build
 * a machine-code thunk per entry, then points the slots at the thunks and puts the originals back
 * on destruction. HeapWatch instead installs C++ hooks through ImportPatch; they report to Gained
 * and Lost, which keep the totals in the shared g_heap that the accessors read.
 */
#include "CallCounter.h"

#include "ImportPatch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace benchmark {

namespace {

bool IsRuntime(const char* dll) { return _stricmp(dll, "msvcrt.dll") == 0; }

#ifdef _WIN64
// The 64-bit thunk takes 26 bytes: two moves of 10 and two instructions of 3. Rounding up to 32
// starts each thunk on a 32-byte boundary of the allocation.
constexpr size_t ThunkSize = 32;
#else
constexpr size_t ThunkSize = 12;
#endif

}  // namespace

CallCounter::CallCounter(HMODULE module) {
    ForEachImport(module, [this](const char* dll, const char*, void**) {
        if (!IsRuntime(dll))
            ++m_size;
        return false;
    });
    // The array is sized once and stays put, because the thunks hold the addresses of count and
    // original inside it.
    m_entries.reset(new Entry[m_size]);
    m_code.reset(static_cast<BYTE*>(VirtualAlloc(
        nullptr, m_size * ThunkSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE)));
    // With m_size at 0 the destructor, Reset and AddCounts have nothing to loop over, and no slot
    // has been touched yet. A module without matching imports ends here too, since VirtualAlloc
    // refuses a size of 0.
    if (!m_code) {
        m_size = 0;
        return;
    }
    size_t i = 0;
    ForEachImport(module, [this, &i](const char* dll, const char* name, void** slot) {
        // The filter must match the one of the counting walk, so that i runs over the same
        // entries; the bound keeps it inside both arrays.
        if (IsRuntime(dll) || i >= m_size)
            return false;
        Entry& entry = m_entries[i];
        entry.name = name;
        entry.slot = slot;
        entry.original = *slot;
        entry.count = 0;
        BYTE* code = m_code.get() + i * ThunkSize;
#ifdef _WIN64
        // mov r11, count; inc dword ptr [r11]; mov r11, original; jmp qword ptr [r11]
        // (r11 is scratch and carries no argument).
        const auto count = reinterpret_cast<ULONG_PTR>(&entry.count);
        const auto original = reinterpret_cast<ULONG_PTR>(&entry.original);
        const BYTE thunk[] = {0x49, 0xBB, 0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0xFF, 0x03,
                              0x49, 0xBB, 0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0xFF, 0x23};
        std::memcpy(code, thunk, sizeof thunk);
        std::memcpy(code + 2, &count, 8);
        // The second address sits at 15: 10 bytes of the first move, 3 of the increment and 2 of
        // opcode come before it.
        std::memcpy(code + 15, &original, 8);
#else
        // inc dword ptr [count]; jmp dword ptr [original]
        const auto count = reinterpret_cast<DWORD>(&entry.count);
        const auto original = reinterpret_cast<DWORD>(&entry.original);
        code[0] = 0xFF;
        code[1] = 0x05;
        std::memcpy(code + 2, &count, 4);
        code[6] = 0xFF;
        code[7] = 0x25;
        std::memcpy(code + 8, &original, 4);
#endif
        ++i;
        return false;
    });
    FlushInstructionCache(GetCurrentProcess(), m_code.get(), m_size * ThunkSize);
    // The slots change after all the thunks are written and flushed, as a call can arrive through
    // a slot the moment it is switched.
    for (size_t k = 0; k < m_size; ++k)
        WriteImportSlot(m_entries[k].slot, m_code.get() + k * ThunkSize);
}

CallCounter::~CallCounter() {
    // The originals go back in the body, before m_code is destroyed; a slot left on a thunk would
    // lead into freed memory.
    for (size_t k = 0; k < m_size; ++k)
        WriteImportSlot(m_entries[k].slot, m_entries[k].original);
}

void CallCounter::Reset() {
    for (size_t k = 0; k < m_size; ++k)
        m_entries[k].count = 0;
}

void CallCounter::AddCounts(std::map<std::string, long>& counts) const {
    // Adds to what the map already holds, so several counters can share one map; functions of the
    // same name from two DLLs are summed under one key.
    for (size_t k = 0; k < m_size; ++k)
        if (m_entries[k].count)
            counts[m_entries[k].name] += m_entries[k].count;
}

std::vector<std::string> ImportNames(HMODULE module) {
    std::vector<std::string> names;
    ForEachImport(module, [&names](const char* dll, const char* name, void**) {
        std::string lower(dll);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return static_cast<char>(tolower(c)); });
        names.push_back(lower + "!" + name);
        return false;
    });
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// One HeapWatch at a time: the hooks are plain functions.
struct HeapState {
    std::unordered_map<void*, size_t> blocks;
    size_t live = 0;
    size_t peak = 0;
    size_t allocations = 0;
    ImportPatch* heapAlloc = nullptr;
    ImportPatch* heapFree = nullptr;
    ImportPatch* heapReAlloc = nullptr;
    ImportPatch* malloc = nullptr;
    ImportPatch* calloc = nullptr;
    ImportPatch* realloc = nullptr;
    ImportPatch* free = nullptr;
    ImportPatch* strdup = nullptr;
} g_heap;

void Gained(void* block, size_t size) {
    if (!block)
        return;
    g_heap.blocks[block] = size;
    g_heap.live += size;
    ++g_heap.allocations;
    g_heap.peak = std::max(g_heap.peak, g_heap.live);
}

void Lost(void* block) {
    // A block obtained before the watch began, or by another route, is not in the map and is
    // ignored; subtracting for it would wrap the unsigned live.
    auto found = g_heap.blocks.find(block);
    if (found == g_heap.blocks.end())
        return;
    g_heap.live -= found->second;
    g_heap.blocks.erase(found);
}

using HeapAllocFunction = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapFreeFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using HeapReAllocFunction = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);

LPVOID WINAPI WatchedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    void* block = g_heap.heapAlloc->Original<HeapAllocFunction>()(heap, flags, size);
    Gained(block, size);
    return block;
}
BOOL WINAPI WatchedHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    Lost(block);
    return g_heap.heapFree->Original<HeapFreeFunction>()(heap, flags, block);
}
LPVOID WINAPI WatchedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
    void* moved = g_heap.heapReAlloc->Original<HeapReAllocFunction>()(heap, flags, block, size);
    // A failed call leaves the old block valid, so the counts stay. On success the old size comes
    // off first: growing 100 bytes to 150 takes live from 100 to 0 to 150, and the peak does not
    // see 250.
    if (moved) {
        Lost(block);
        Gained(moved, size);
    }
    return moved;
}
void* __cdecl WatchedMalloc(size_t size) {
    void* block = std::malloc(size);
    Gained(block, size);
    return block;
}
void* __cdecl WatchedCalloc(size_t count, size_t size) {
    void* block = std::calloc(count, size);
    Gained(block, count * size);
    return block;
}
// The old block's address is only a key of the count here, never read through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
void* __cdecl WatchedRealloc(void* block, size_t size) {
    void* moved = std::realloc(block, size);
    // A null result has two meanings: with size 0 the block was freed, otherwise the request
    // failed and the old block is still held.
    if (moved || size == 0)
        Lost(block);
    Gained(moved, size);
    return moved;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
void __cdecl WatchedFree(void* block) {
    Lost(block);
    std::free(block);
}
char* __cdecl WatchedStrdup(const char* text) {
    char* copy = _strdup(text);
    Gained(copy, copy ? std::strlen(copy) + 1 : 0);
    return copy;
}

}  // namespace

HeapWatch::HeapWatch(HMODULE module) {
    g_heap.blocks.clear();
    g_heap.live = g_heap.peak = g_heap.allocations = 0;
    auto patch = [this, module](ImportPatch*& slot, const char* dll, const char* name,
                                const void* hook) {
        m_patches.push_back(std::make_unique<ImportPatch>(module, dll, name, hook));
        slot = m_patches.back().get();
        return slot->Installed();
    };
    // HeapAlloc must be there; the others where the module imports them.
    m_installed = patch(g_heap.heapAlloc, nullptr, "HeapAlloc",
                        reinterpret_cast<const void*>(&WatchedHeapAlloc));
    patch(g_heap.heapFree, nullptr, "HeapFree", reinterpret_cast<const void*>(&WatchedHeapFree));
    patch(g_heap.heapReAlloc, nullptr, "HeapReAlloc",
          reinterpret_cast<const void*>(&WatchedHeapReAlloc));
    patch(g_heap.malloc, "msvcrt.dll", "malloc", reinterpret_cast<const void*>(&WatchedMalloc));
    patch(g_heap.calloc, "msvcrt.dll", "calloc", reinterpret_cast<const void*>(&WatchedCalloc));
    patch(g_heap.realloc, "msvcrt.dll", "realloc", reinterpret_cast<const void*>(&WatchedRealloc));
    patch(g_heap.free, "msvcrt.dll", "free", reinterpret_cast<const void*>(&WatchedFree));
    patch(g_heap.strdup, "msvcrt.dll", "_strdup", reinterpret_cast<const void*>(&WatchedStrdup));
}

HeapWatch::~HeapWatch() {
    // The patches go first, since the Heap hooks call through the pointers that the reset sets to
    // null.
    m_patches.clear();
    g_heap = HeapState{};
}

size_t HeapWatch::Peak() const { return g_heap.peak; }
size_t HeapWatch::Live() const { return g_heap.live; }
size_t HeapWatch::Allocations() const { return g_heap.allocations; }

}  // namespace benchmark
