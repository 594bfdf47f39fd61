// The one way the library reads a registry value into a buffer of its own.
#pragma once

#include <windows.h>

namespace quenzel {

struct RegistryValue {
    LONG error = ERROR_SUCCESS;  // of RegQueryValueExA
    DWORD type = REG_NONE;
    DWORD size = 0;           // the bytes read, or those the value needs
    bool terminated = false;  // a NUL lies inside the bytes read
};

// Reads value name (null: the default value) of an open key into buffer,
// which has room for capacity bytes. Each caller states its own rule for a
// type other than REG_SZ and for a value stored without its terminator.
RegistryValue ReadRegistryValue(HKEY key, const char* name, char* buffer, DWORD capacity);

}  // namespace quenzel
