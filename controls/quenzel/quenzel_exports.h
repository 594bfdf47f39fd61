// The public declarations, as the library defines them. The .def file, not
// __declspec, decides what is exported.
#pragma once

#define QUENZEL_API
#include "../../include/quenzel.h"

#define QUENZEL_EXPORT extern "C"

#include "GUserText.h"

// The boundary of every export: no C++ exception may cross into a host built
// by another compiler. An allocation failure becomes E_OUTOFMEMORY, anything
// else that escapes E_UNEXPECTED.
template <class Body>
HRESULT ExportBoundary(Body&& body) noexcept {
    try {
        return body();
    } catch (const GMemoryException&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
