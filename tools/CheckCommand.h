// quenzel-info check: each way a macro server misses the host's conventions,
// per class and per command, with the fix.
#pragma once

#include "InfoOutput.h"

#include <string>
#include <vector>

// Makes a DOS path of what the user typed (a Unix path under Wine).
using PathOfOperand = std::string (*)(const std::string& operand);

// Checks the one operand, a server file or a registered ProgID or {CLSID};
// out holds the members before "file". Exit status 0 clean, 1 findings (or
// a failure), 2 usage.
int RunCheck(const std::vector<std::string>& operands, bool json, PathOfOperand pathOf, Json& out);
