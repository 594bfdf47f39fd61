// The harvest of a DLL server's registration for check.
//
// Measured under Wine 8: RegOverridePredefKey sends the process's own
// advapi32 calls on HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER (A and W forms alike) to the keys given, and nothing of
// them reaches the real registry. The redirected classes root is that key
// alone: a write to HKLM\Software\Classes or HKCU\Software\Classes lands
// under the redirected HKLM or HKCU and does not show through it, so the
// harvest reads all three. ole32's own look-ups (CLSIDFromProgID) still read
// the real registry, which is why the harvest is read here and not asked of
// the system. The overrides hold for the whole process: a registration that
// hangs cannot be left running beside the real registry, so it runs in a
// child process, which a time-out ends.
#include "CheckHarvest.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Handles.h"
#include "HostEngine.h"
#include "ServerGuard.h"

using namespace quenzel::handles;

namespace inspector {

namespace {

// --- the file's headers ------------------------------------------------------

std::vector<unsigned char> ReadWhole(const std::string& path) {
    std::vector<unsigned char> bytes;
    KernelHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return bytes;
    }
    const DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE || size > 256u * 1024 * 1024)
        return bytes;
    bytes.resize(size);
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), size, &read, nullptr))
        read = 0;
    bytes.resize(read);
    return bytes;
}

template <class T>
bool At(const std::vector<unsigned char>& bytes, size_t offset, T& value) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    memcpy(&value, bytes.data() + offset, sizeof(T));
    return true;
}

struct Headers {
    WORD machine = 0;
    WORD characteristics = 0;
};

// The file header of a file that has an optional header after it.
bool ReadHeaders(const std::vector<unsigned char>& bytes, Headers& headers) {
    IMAGE_DOS_HEADER dos;
    DWORD signature = 0;
    IMAGE_FILE_HEADER file;
    WORD magic = 0;
    if (!At(bytes, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
        !At(bytes, dos.e_lfanew, signature) || signature != IMAGE_NT_SIGNATURE ||
        !At(bytes, dos.e_lfanew + 4, file) || !At(bytes, dos.e_lfanew + 4 + sizeof file, magic))
        return false;
    headers.machine = file.Machine;
    headers.characteristics = file.Characteristics;
    return true;
}

// --- the private key -----------------------------------------------------------

// A redirection of one predefined key, undone by its owner.
class PredefinedOverride {
public:
    PredefinedOverride(HKEY root, HKEY into) : root_(root) {
        active_ = RegOverridePredefKey(root, into) == ERROR_SUCCESS;
    }
    PredefinedOverride(const PredefinedOverride&) = delete;
    PredefinedOverride& operator=(const PredefinedOverride&) = delete;
    ~PredefinedOverride() {
        if (active_)
            RegOverridePredefKey(root_, nullptr);
    }
    bool active() const { return active_; }

private:
    HKEY root_;
    bool active_ = false;
};

// The private key under HKEY_CURRENT_USER, removed with all below it.
class PrivateKey {
public:
    PrivateKey() {
        char name[96];
        snprintf(name, sizeof name, "Software\\quenzel-info check %lu-%lu",
                 static_cast<unsigned long>(GetCurrentProcessId()),
                 static_cast<unsigned long>(GetTickCount()));
        path_ = name;
        DWORD disposition = 0;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, name, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, key_.put(), &disposition) != ERROR_SUCCESS ||
            disposition != REG_CREATED_NEW_KEY)
            key_.reset();
    }
    PrivateKey(const PrivateKey&) = delete;
    PrivateKey& operator=(const PrivateKey&) = delete;
    ~PrivateKey() {
        if (!key_)
            return;
        key_.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    }
    HKEY get() const { return key_.get(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    RegistryKey key_;
};

std::string DefaultValue(HKEY root, const std::string& path) {
    char value[1024] = {};
    LONG size = sizeof value - 1;
    if (RegQueryValueA(root, path.c_str(), value, &size) != ERROR_SUCCESS)
        return "";
    return value;
}

DWORD NumberValue(HKEY key, const char* name, DWORD otherwise) {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return otherwise;
    return value;
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// The classes one root of the harvest holds below its CLSID key.
void ReadClasses(HKEY root, const char* classes, std::map<std::string, HarvestedClass>& into) {
    RegistryKey clsids;
    if (RegOpenKeyExA(root, (std::string(classes) + "CLSID").c_str(), 0, KEY_READ, clsids.put()))
        return;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(clsids.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr))
            break;
        HarvestedClass& found = into[Upper(name)];
        const std::string key = name;
        // The first root that names a value is the one the system reads.
        auto fill = [&](std::string& value, const char* sub) {
            if (value.empty())
                value = DefaultValue(clsids.get(), key + "\\" + sub);
        };
        fill(found.progId, "ProgID");
        fill(found.inprocServer, "InprocServer32");
        fill(found.localServer, "LocalServer32");
        fill(found.typeLibrary, "TypeLib");
    }
}

// What the child's registration works with; it lives outside the guarded
// frame, which a fault abandons.
struct ChildRegistration {
    const char* path = nullptr;
    ModuleHandle server;
    Harvest::Outcome outcome = Harvest::Outcome::Faulted;
    HRESULT hr = E_UNEXPECTED;
    DWORD error = 0;
};

void LoadAndRegister(ChildRegistration& registration) {
    try {
        if (!(*registration.server.put() = LoadLibraryA(registration.path))) {
            registration.error = GetLastError();
            registration.outcome = Harvest::Outcome::NotLoaded;
            return;
        }
        using Entry = HRESULT(STDAPICALLTYPE*)();
        const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(
            GetProcAddress(registration.server.get(), "DllRegisterServer")));
        if (!entry) {
            registration.outcome = Harvest::Outcome::NoEntry;
            return;
        }
        registration.outcome = Harvest::Outcome::Faulted;
        registration.hr = entry();
        registration.outcome = Harvest::Outcome::Registered;
    } catch (...) {
        registration.outcome = Harvest::Outcome::Faulted;
    }
}

}  // namespace

ServerModule ServerModuleOf(const std::string& path) {
    Headers headers;
    if (!ReadHeaders(ReadWhole(path), headers))
        return ServerModule::NotWindowsModule;
    const WORD own = sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
    if (headers.machine != own)
        return ServerModule::OtherSize;
    return headers.characteristics & IMAGE_FILE_DLL ? ServerModule::Library
                                                    : ServerModule::Executable;
}

std::string MissingImportOf(const std::string& path) {
    char missing[MAX_PATH];
    quenzel::NameMissingImport(path.c_str(), missing, sizeof missing);
    return missing;
}

Harvest HarvestRegistration(const std::string& path) {
    Harvest harvest;
    PrivateKey key;
    if (!key.get())
        return harvest;
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string commandLine = std::string("\"") + program + "\" " + HarvestOption + " \"" +
                              key.path() + "\" \"" + path + "\"";
    // What the server prints while it registers goes nowhere: standard
    // output is the inspector's own.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    KernelHandle nowhere(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                     0, nullptr));
    if (nowhere.get() == INVALID_HANDLE_VALUE) {
        nowhere.release();
        return harvest;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere.get();
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(program, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &started))
        return harvest;
    KernelHandle process(started.hProcess);
    KernelHandle thread(started.hThread);
    if (WaitForSingleObject(process.get(), HarvestWait) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
        harvest.outcome = Harvest::Outcome::TimedOut;
        return harvest;
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(process.get(), &exitCode);
    const DWORD outcome = NumberValue(key.get(), "outcome", MAXDWORD);
    if (exitCode != 0 || outcome > static_cast<DWORD>(Harvest::Outcome::TimedOut)) {
        // The server ended the child itself, or the child never got to write.
        harvest.outcome = Harvest::Outcome::Faulted;
        harvest.hr = static_cast<HRESULT>(exitCode);
        return harvest;
    }
    harvest.outcome = static_cast<Harvest::Outcome>(outcome);
    harvest.hr = static_cast<HRESULT>(NumberValue(key.get(), "hr", E_UNEXPECTED));
    harvest.error = NumberValue(key.get(), "error", 0);
    RegistryKey classesRoot, machine, user;
    if (!RegOpenKeyExA(key.get(), "HKCR", 0, KEY_READ, classesRoot.put()))
        ReadClasses(classesRoot.get(), "", harvest.classes);
    if (!RegOpenKeyExA(key.get(), "HKLM", 0, KEY_READ, machine.put()))
        ReadClasses(machine.get(), "Software\\Classes\\", harvest.classes);
    if (!RegOpenKeyExA(key.get(), "HKCU", 0, KEY_READ, user.put()))
        ReadClasses(user.get(), "Software\\Classes\\", harvest.classes);
    return harvest;
}

int RunHarvestChild(int argc, char** argv) {
    if (argc != 4)
        return 2;
    RegistryKey root;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, argv[2], 0, KEY_ALL_ACCESS, root.put()))
        return 1;
    RegistryKey classesRoot, machine, user;
    if (RegCreateKeyExA(root.get(), "HKCR", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        classesRoot.put(), nullptr) ||
        RegCreateKeyExA(root.get(), "HKLM", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, machine.put(),
                        nullptr) ||
        RegCreateKeyExA(root.get(), "HKCU", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, user.put(),
                        nullptr))
        return 1;
    // As in a host: COM is initialised on the thread that registers.
    const HRESULT com = CoInitialize(nullptr);
    ChildRegistration registration;
    registration.path = argv[3];
    {
        PredefinedOverride classes(HKEY_CLASSES_ROOT, classesRoot.get());
        PredefinedOverride local(HKEY_LOCAL_MACHINE, machine.get());
        PredefinedOverride current(HKEY_CURRENT_USER, user.get());
        if (!classes.active() || !local.active() || !current.active())
            return 1;
        auto registerStep = [&registration] { LoadAndRegister(registration); };
        if (!quenzel::RunGuarded(registerStep))
            registration.outcome = Harvest::Outcome::Faulted;
        auto releaseStep = [&registration] { registration.server.reset(); };
        if (!quenzel::RunGuarded(releaseStep))
            registration.server.release();
    }
    const DWORD values[] = {static_cast<DWORD>(registration.outcome),
                            static_cast<DWORD>(registration.hr), registration.error};
    const char* names[] = {"outcome", "hr", "error"};
    for (int i = 0; i < 3; ++i)
        RegSetValueExA(root.get(), names[i], 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&values[i]), sizeof values[i]);
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

}  // namespace inspector
