// Late-bound calls of automation members by name.
#pragma once

#include <windows.h>
#include <oaidl.h>
