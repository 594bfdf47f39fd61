// What a DLL server's own registration would write, learnt without writing
// it: check runs the server's DllRegisterServer in a child process of its own
// whose HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER lead into
// a private key, reads the classes from there and removes the key.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace inspector {

// What check can make of a file before it runs any of its code.
enum class ServerModule {
    Library,          // a DLL or OCX of this program's pointer size
    Executable,       // an EXE server: it registers itself in its own process
    OtherSize,        // a module of the other pointer size
    NotWindowsModule  // no PE image at all
};
ServerModule ServerModuleOf(const std::string& path);

struct HarvestedClass {
    std::string progId;
    std::string inprocServer;
    std::string localServer;
    std::string typeLibrary;  // the class's TypeLib value, a {LIBID}
};

struct Harvest {
    enum class Outcome {
        Registered,  // the entry returned; hr says what it returned
        NotLoaded,   // LoadLibrary failed; error is its GetLastError
        NoEntry,     // no DllRegisterServer
        Faulted,     // a structured exception left the entry (or the load)
        TimedOut,    // the entry had not returned after the wait
        NotStarted   // the child could not be started, or the key not made
    };
    Outcome outcome = Outcome::NotStarted;
    HRESULT hr = E_FAIL;
    DWORD error = 0;
    // By the CLSID's braced text in capitals.
    std::map<std::string, HarvestedClass> classes;
};

constexpr DWORD HarvestWait = 10000;

Harvest HarvestRegistration(const std::string& path);

// The child's side: argv is the program, the option, the private key's path
// under HKEY_CURRENT_USER and the server file. Returns the exit status.
constexpr const char* HarvestOption = "--harvest-registration-into";
int RunHarvestChild(int argc, char** argv);

// The direct import a failed load most likely misses ("" when each is found).
std::string MissingImportOf(const std::string& path);

}  // namespace inspector
