#include "BenchmarkFixture.h"

#include "Handles.h"
#include "LargeTypeLib.h"
#include "TestBits.h"
#include "TestPaths.h"

#include <cstdio>
#include <string>

using namespace quenzel::handles;

namespace benchmark {

namespace {

constexpr GUID FirstCommandClass = {
    0x3C000000, 0x5A17, 0x4C02, {0x8E, 0x44, 0x2B, 0x90, 0x61, 0xD5, 0x3A, 0x11}};
constexpr GUID FirstBranchClass = {
    0x3D000000, 0x5A17, 0x4C02, {0x8E, 0x44, 0x2B, 0x90, 0x61, 0xD5, 0x3A, 0x11}};

constexpr const char* VendorKey = "Software\\Veldastrom";

// The GUID is a copy, so the constants stay as they are. LargeClass(1999) gets Data1 0x2B0007CF.
GUID Offset(GUID guid, unsigned index) {
    guid.Data1 += index;
    return guid;
}

// The format must take exactly one unsigned argument, and text beyond 63 characters is cut off.
std::string Numbered(const char* format, unsigned number) {
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The first refusal of the run's registry writes, kept for the message.
LONG g_writeRefusal = ERROR_SUCCESS;

void SetDefault(HKEY root, const std::string& path, const std::string& value) {
    RegistryKey key;
    LONG result = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  key.put(), nullptr);
    if (result == ERROR_SUCCESS)
        result = RegSetValueExA(key.get(), nullptr, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>(value.size() + 1));
    if (result != ERROR_SUCCESS && g_writeRefusal == ERROR_SUCCESS)
        g_writeRefusal = result;
}

void RemoveKey(HKEY root, const std::string& path) {
    // RegDeleteKeyA refuses a key that has subkeys, so the tree below goes first. An absent key
    // just makes both calls fail, harmlessly.
    RegDeleteTreeA(root, path.c_str());
    RegDeleteKeyA(root, path.c_str());
}

bool KeyExists(HKEY root, const std::string& path) {
    RegistryKey key;
    return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

std::string BranchProgIdKey(unsigned index) {
    return test_application::Branch() + "\\PROGID\\" + Narrow(BranchProgId(index));
}

void RegisterClass(const GUID& clsid, const std::string& progId, const std::string& server) {
    const std::string braced = BracedGuid(clsid);
    SetDefault(HKEY_CLASSES_ROOT, progId + "\\CLSID", braced);
    SetDefault(HKEY_CLASSES_ROOT, "CLSID\\" + braced + "\\ProgID", progId);
    SetDefault(HKEY_CLASSES_ROOT, "CLSID\\" + braced + "\\InprocServer32", server);
}

void UnregisterClass(const GUID& clsid, const std::string& progId) {
    RemoveKey(HKEY_CLASSES_ROOT, progId);
    RemoveKey(HKEY_CLASSES_ROOT, "CLSID\\" + BracedGuid(clsid));
}

}  // namespace

GUID LargeClass(unsigned index) { return large_typelib::ClassGuid(index); }
std::string LargeProgId(unsigned index) { return Numbered("Bench" TEST_BITS ".Large%04u", index); }

GUID CommandClass(unsigned number) { return Offset(FirstCommandClass, number); }
std::string CommandProgId(unsigned number) {
    return Numbered("Bench" TEST_BITS ".Command%03u", number);
}
std::string CommandStatus(unsigned number) { return Numbered("Status of command %u", number); }
std::string CommandTooltip(unsigned number) { return Numbered("Tooltip of command %u", number); }
LONG CommandColour(unsigned number) {
    return static_cast<LONG>((((number * 13) % 256) << 16) | (((number * 7) % 256) << 8) |
                             (number % 256));
}

std::string ScanName(unsigned number) { return Numbered("Bench.Scan%04u", number); }
std::string ScanStatus(unsigned number) { return Numbered("Status %u", number); }

std::wstring BranchProgId(unsigned index) {
    return Wide(Numbered("Bench" TEST_BITS ".Branch%03u", index));
}
GUID BranchClass(unsigned index) { return Offset(FirstBranchClass, index); }

// Error 5 becomes 0x80070005. Zero is folded as well, to 0x80070000, so pass only real errors.
HRESULT Folded(LONG error) {
    return static_cast<HRESULT>((static_cast<unsigned long>(error) & 0xFFFFu) | 0x80070000u);
}

std::string Hex(unsigned long value) { return Numbered("0x%08lX", value); }

Fixture::Fixture() {
    bin = ProgramFolder();
    folder = bin + "fixtures\\benchmark\\";
    classes2000 = folder + "classes-2000.dll";
    classes200 = folder + "classes-200.dll";
    commands = folder + "commands.dll";
    scan = folder + "scan.dll";
    floorLibrary = folder + "shipped\\quenzel-floor.dll";
    library = folder + "shipped\\quenzel.dll";
    for (const std::string* file :
         {&classes2000, &classes200, &commands, &scan, &floorLibrary, &library}) {
        if (!Exists(*file)) {
            m_problem = "missing " + *file + " (build the project first)";
            return;
        }
    }
    if (!engine.Load()) {
        m_problem = "cannot load the engine double tarnhold.dll beside the program";
        return;
    }
    // The host's own control library: large colour buttons.
    SetDllDirectoryA((bin + "control-variants\\both").c_str());
    m_application = std::make_unique<TestApplication>(engine);
    Unregister();  // what an interrupted run may have left
    // Has to be asked before Register writes. The flag is still false during the Unregister above,
    // so a key found here is left alone at the end too.
    m_vendorKeyIsOurs = !KeyExists(HKEY_LOCAL_MACHINE, VendorKey);
    Register();
}

Fixture::~Fixture() {
    // Also runs after a constructor that returned early, when m_application may still be null.
    Unregister();
    m_application.reset();
    SetDllDirectoryA(nullptr);
}

void Fixture::Register() {
    for (unsigned i = 0; i < LargeClassCount; ++i)
        RegisterClass(LargeClass(i), LargeProgId(i),
                      i < SmallClassCount ? classes200 : classes2000);
    for (unsigned n = 1; n <= CommandCount; ++n)
        RegisterClass(CommandClass(n), CommandProgId(n), commands);
    for (unsigned i = 0; i < BranchProgIdCount; ++i)
        SetDefault(HKEY_LOCAL_MACHINE, BranchProgIdKey(i) + "\\CLSID", BracedGuid(BranchClass(i)));
    if (!KeyExists(HKEY_CLASSES_ROOT,
                   "CLSID\\" + BracedGuid(LargeClass(LargeClassCount - 1)) + "\\InprocServer32") ||
        !KeyExists(HKEY_LOCAL_MACHINE, BranchProgIdKey(BranchProgIdCount - 1)))
        m_problem =
            g_writeRefusal == ERROR_ACCESS_DENIED
                ? "cannot write the registrations: access denied (run the benchmark "
                  "from an elevated prompt)"
                : "cannot write the registrations (error " + std::to_string(g_writeRefusal) + ")";
}

void Fixture::Unregister() {
    for (unsigned i = 0; i < LargeClassCount; ++i)
        UnregisterClass(LargeClass(i), LargeProgId(i));
    for (unsigned n = 1; n <= CommandCount; ++n)
        UnregisterClass(CommandClass(n), CommandProgId(n));
    for (unsigned i = 0; i < BranchProgIdCount; ++i)
        RemoveKey(HKEY_LOCAL_MACHINE, BranchProgIdKey(i));
    // The branch's PROGID key, once nothing else is below it.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (test_application::Branch() + "\\PROGID").c_str());
    if (m_vendorKeyIsOurs)
        RemoveKey(HKEY_LOCAL_MACHINE, VendorKey);
}

}  // namespace benchmark
