// The public declarations, as the library defines them. The .def file, not
// __declspec, decides what is exported.
#pragma once

#define QUENZEL_API
#include "quenzel.h"

#define QUENZEL_EXPORT extern "C"

#include "GUserText.h"
#include "QuenzelExports.def.h"

#include <type_traits>

namespace quenzel {

// The list of the exports says what the header declares.
#define QUENZEL_CHECK_EXPORT_TYPE(name, ordinal, type) \
    static_assert(std::is_same_v<type, decltype(&::name)>, #name " as quenzel.h declares it");
QUENZEL_EXPORT_LIST(QUENZEL_CHECK_EXPORT_TYPE)
#undef QUENZEL_CHECK_EXPORT_TYPE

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

}  // namespace quenzel
