// Fault injection through a module's import table.
#pragma once

#include "ImportPatch.h"

#include <memory>
#include <string>
#include <vector>

// Makes the module's HeapAlloc calls fail from the failFrom-th on (1 is the
// first call after installation), as an exhausted heap would.
class AllocationFault {
public:
    AllocationFault(HMODULE module, int failFrom);
    ~AllocationFault();
    int Calls() const;    // HeapAlloc calls seen so far
    int Refused() const;  // of them, refused

private:
    std::unique_ptr<ImportPatch> m_patch;
};

// Makes RegOpenKeyExA or RegQueryValueExA (function) answer error whenever its
// key path or value name contains match (an empty match hits every call).
class RegistryFault {
public:
    RegistryFault(HMODULE module, const char* function, LONG error, std::string match = "");
    ~RegistryFault();
    int Hits() const;

private:
    std::unique_ptr<ImportPatch> m_patch;
};

// Makes one named import return a fixed value without calling through: for
// functions whose arguments do not matter to the fault (e.g. LoadStringW
// returning 0, CommDlgExtendedError returning a code). The replacement must
// match the callee's stack cleanup, so give the argument count.
class ReturnFault {
public:
    ReturnFault(HMODULE module, const char* function, int argumentCount, DWORD value);
    ~ReturnFault();
    int Hits() const;

private:
    std::unique_ptr<ImportPatch> m_patch;
    int m_slot;
};
