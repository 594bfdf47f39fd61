// The entry point of quenzel-floor.dll: the library's file without any of
// its start-up work, so that loading it costs the loader's part alone.
#include <windows.h>

extern "C" BOOL WINAPI FloorEntry(HINSTANCE, DWORD, LPVOID) { return TRUE; }
