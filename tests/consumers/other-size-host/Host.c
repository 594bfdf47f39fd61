/* A host that declares the one export it calls itself, without the header
 * (which stops a host of the other pointer size at compile time): what the
 * linker says when it meets the other package's import libraries. */
__declspec(dllimport) long __cdecl GetMacroDirectory(const void* appClsid, char* dir);

int HostMain(void) {
    char dir[260];
    return (int)GetMacroDirectory(0, dir);
}

int main(void) { return HostMain(); }
