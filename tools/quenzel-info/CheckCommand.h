// quenzel-info check: each way a macro server misses the host's conventions,
// per class and per command, with the fix.
#pragma once

#include "InfoOutput.h"

#include <string>
#include <vector>

namespace inspector {
struct Library;
}

// Checks the one operand, a server file or a registered ProgID or {CLSID};
// out holds the members before "file". Exit status 0 clean, 1 findings (or
// a failure), 2 usage.
int RunCheck(const std::vector<std::string>& operands, bool json, const inspector::Library& loaded,
             Json& out);
