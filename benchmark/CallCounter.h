// Counters on a module's import table, for finding where a call spends its
// Windows calls: every entry imported by name (the C runtime's aside) goes
// through a small thunk that counts and jumps on. One thunk per entry, so
// the calling convention does not matter.
#pragma once

#include <windows.h>

#include "Handles.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ImportPatch;

namespace benchmark {

struct VirtualMemoryCloser {
    void operator()(BYTE* memory) const { VirtualFree(memory, 0, MEM_RELEASE); }
};
using VirtualMemory = quenzel::handles::unique_any<BYTE*, VirtualMemoryCloser>;

class CallCounter {
public:
    explicit CallCounter(HMODULE module);
    ~CallCounter();
    CallCounter(const CallCounter&) = delete;
    CallCounter& operator=(const CallCounter&) = delete;

    void Reset();
    // Calls since the last reset, by function name; only those made.
    void AddCounts(std::map<std::string, long>& counts) const;

private:
    struct Entry {
        std::string name;
        void** slot;
        void* original;
        volatile LONG count;
    };
    std::unique_ptr<Entry[]> m_entries;
    size_t m_size = 0;
    VirtualMemory m_code;  // the thunks, freed once the slots hold the originals again
};

// "dll!function" of every entry a module imports by name, sorted.
std::vector<std::string> ImportNames(HMODULE module);

// The live and peak bytes a module holds on the heap and in the C runtime's
// allocations made through its own import table, while the object lives.
class HeapWatch {
public:
    explicit HeapWatch(HMODULE module);
    ~HeapWatch();
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;
    bool Installed() const { return m_installed; }
    size_t Peak() const;
    size_t Live() const;
    size_t Allocations() const;

private:
    bool m_installed = false;
    std::vector<std::unique_ptr<::ImportPatch>> m_patches;
};

}  // namespace benchmark
