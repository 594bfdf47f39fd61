#include "Faults.h"

#include <cstring>
#include <stdexcept>

namespace {

struct AllocationState {
    decltype(&HeapAlloc) original = nullptr;
    int failFrom = 0;
    int calls = 0;
    int refused = 0;
} g_allocation;

LPVOID WINAPI FailingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    if (++g_allocation.calls >= g_allocation.failFrom) {
        ++g_allocation.refused;
        return nullptr;
    }
    return g_allocation.original(heap, flags, size);
}

struct RegistryState {
    decltype(&RegOpenKeyExA) open = nullptr;
    decltype(&RegQueryValueExA) query = nullptr;
    LONG error = 0;
    std::string match;
    int hits = 0;
} g_registry;

bool Matches(const char* text) {
    return g_registry.match.empty() || (text && strstr(text, g_registry.match.c_str()));
}

LONG WINAPI FailingRegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
    if (Matches(path)) {
        ++g_registry.hits;
        return g_registry.error;
    }
    return g_registry.open(root, path, options, access, key);
}

LONG WINAPI FailingRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                    LPBYTE data, LPDWORD size) {
    if (Matches(name ? name : "")) {
        ++g_registry.hits;
        return g_registry.error;
    }
    return g_registry.query(key, name, reserved, type, data, size);
}

// Fixed-value replacements, one per stdcall argument count.
struct ReturnState {
    DWORD value = 0;
    int hits = 0;
    bool used = false;
} g_return[4];

template <int Slot>
DWORD WINAPI Return0() {
    ++g_return[Slot].hits;
    return g_return[Slot].value;
}
template <int Slot>
DWORD WINAPI Return1(DWORD) {
    ++g_return[Slot].hits;
    return g_return[Slot].value;
}
template <int Slot>
DWORD WINAPI Return2(DWORD, DWORD) {
    ++g_return[Slot].hits;
    return g_return[Slot].value;
}
template <int Slot>
DWORD WINAPI Return3(DWORD, DWORD, DWORD) {
    ++g_return[Slot].hits;
    return g_return[Slot].value;
}
template <int Slot>
DWORD WINAPI Return4(DWORD, DWORD, DWORD, DWORD) {
    ++g_return[Slot].hits;
    return g_return[Slot].value;
}

template <int Slot>
const void* Replacement(int argumentCount) {
    switch (argumentCount) {
    case 0:
        return reinterpret_cast<const void*>(&Return0<Slot>);
    case 1:
        return reinterpret_cast<const void*>(&Return1<Slot>);
    case 2:
        return reinterpret_cast<const void*>(&Return2<Slot>);
    case 3:
        return reinterpret_cast<const void*>(&Return3<Slot>);
    case 4:
        return reinterpret_cast<const void*>(&Return4<Slot>);
    default:
        throw std::invalid_argument("ReturnFault: up to four arguments");
    }
}

const void* ReplacementFor(int slot, int argumentCount) {
    switch (slot) {
    case 0:
        return Replacement<0>(argumentCount);
    case 1:
        return Replacement<1>(argumentCount);
    case 2:
        return Replacement<2>(argumentCount);
    default:
        return Replacement<3>(argumentCount);
    }
}

}  // namespace

AllocationFault::AllocationFault(HMODULE module, int failFrom) {
    g_allocation = AllocationState{};
    g_allocation.failFrom = failFrom;
    m_patch = std::make_unique<ImportPatch>(module, nullptr, "HeapAlloc",
                                            reinterpret_cast<const void*>(&FailingHeapAlloc));
    if (!m_patch->Installed())
        throw std::runtime_error("AllocationFault: the module does not import HeapAlloc");
    g_allocation.original = m_patch->Original<decltype(&HeapAlloc)>();
}

AllocationFault::~AllocationFault() = default;
int AllocationFault::Calls() const { return g_allocation.calls; }
int AllocationFault::Refused() const { return g_allocation.refused; }

RegistryFault::RegistryFault(HMODULE module, const char* function, LONG error, std::string match) {
    g_registry.error = error;
    g_registry.match = std::move(match);
    g_registry.hits = 0;
    const bool open = strcmp(function, "RegOpenKeyExA") == 0;
    m_patch = std::make_unique<ImportPatch>(
        module, nullptr, function,
        open ? reinterpret_cast<const void*>(&FailingRegOpenKeyExA)
             : reinterpret_cast<const void*>(&FailingRegQueryValueExA));
    if (!m_patch->Installed())
        throw std::runtime_error(std::string("RegistryFault: not imported: ") + function);
    if (open)
        g_registry.open = m_patch->Original<decltype(&RegOpenKeyExA)>();
    else
        g_registry.query = m_patch->Original<decltype(&RegQueryValueExA)>();
}

RegistryFault::~RegistryFault() = default;
int RegistryFault::Hits() const { return g_registry.hits; }

ReturnFault::ReturnFault(HMODULE module, const char* function, int argumentCount, DWORD value) {
    m_slot = 0;
    while (m_slot < 4 && g_return[m_slot].used)
        ++m_slot;
    if (m_slot == 4)
        throw std::runtime_error("ReturnFault: at most four at a time");
    g_return[m_slot] = ReturnState{value, 0, true};
    m_patch = std::make_unique<ImportPatch>(module, nullptr, function,
                                            ReplacementFor(m_slot, argumentCount));
    if (!m_patch->Installed()) {
        g_return[m_slot].used = false;
        throw std::runtime_error(std::string("ReturnFault: not imported: ") + function);
    }
}

ReturnFault::~ReturnFault() {
    m_patch.reset();
    g_return[m_slot].used = false;
}

int ReturnFault::Hits() const { return g_return[m_slot].hits; }
