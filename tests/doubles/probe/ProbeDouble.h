// The probe-object double, built twice: into an in-process server DLL and
// into a local-server executable. Each host supplies the lifetime functions.
#pragma once

#include <windows.h>
#include <objbase.h>

// Counts a live object or a server lock; the host may end when it drops to 0.
void ProbeServerLock();
void ProbeServerUnlock();
// "dll" or "exe": written into every log line, so a test sees where it ran.
const char* ProbeHostName();

// A new class factory with one reference.
IClassFactory* NewProbeClassFactory();
