// The public declarations, as the library defines them. The .def file, not
// __declspec, decides what is exported.
#pragma once

#define QUENZEL_API
#include "../../include/quenzel.h"

#define QUENZEL_EXPORT extern "C"
