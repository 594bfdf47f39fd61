// Makes exactly one of a module's HeapAlloc calls fail, the n-th after
// installation (1 is the first), and lets every other one through: a heap
// that runs dry for a moment, so code that goes on after a failure meets
// memory again.
#pragma once

#include "ImportPatch.h"

#include <memory>

class OneAllocationFault {
public:
    OneAllocationFault(HMODULE module, int failing);
    ~OneAllocationFault();
    OneAllocationFault(const OneAllocationFault&) = delete;
    OneAllocationFault& operator=(const OneAllocationFault&) = delete;
    int Calls() const;     // HeapAlloc calls seen so far
    bool Refused() const;  // the n-th has come and was refused

private:
    std::unique_ptr<ImportPatch> m_patch;
};
