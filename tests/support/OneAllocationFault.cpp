#include "OneAllocationFault.h"

#include <stdexcept>

namespace {

struct OneAllocationState {
    decltype(&HeapAlloc) original = nullptr;
    int failing = 0;
    int calls = 0;
    bool refused = false;
} g_one;

LPVOID WINAPI FailingOnceHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    if (++g_one.calls == g_one.failing) {
        g_one.refused = true;
        return nullptr;
    }
    return g_one.original(heap, flags, size);
}

}  // namespace

OneAllocationFault::OneAllocationFault(HMODULE module, int failing) {
    g_one = OneAllocationState{};
    g_one.failing = failing;
    m_patch = std::make_unique<ImportPatch>(module, nullptr, "HeapAlloc",
                                            reinterpret_cast<const void*>(&FailingOnceHeapAlloc));
    if (!m_patch->Installed())
        throw std::runtime_error("OneAllocationFault: the module does not import HeapAlloc");
    g_one.original = m_patch->Original<decltype(&HeapAlloc)>();
}

OneAllocationFault::~OneAllocationFault() = default;
int OneAllocationFault::Calls() const { return g_one.calls; }
bool OneAllocationFault::Refused() const { return g_one.refused; }
