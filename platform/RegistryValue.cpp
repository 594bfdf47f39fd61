/*
 * Makes a single RegQueryValueExA call and checks the result for a terminator.
 */
#include "RegistryValue.h"

#include <cstring>

namespace quenzel {

RegistryValue ReadRegistryValue(HKEY key, const char* name, char* buffer, DWORD capacity) {
    RegistryValue value;
    value.size = capacity;
    value.error = RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(buffer),
                                   &value.size);
    // The order matters: memchr runs only when the query succeeded and the size lies within
    // capacity.
    value.terminated = value.error == ERROR_SUCCESS && value.size <= capacity &&
                       memchr(buffer, '\0', value.size) != nullptr;
    return value;
}

}  // namespace quenzel
