/*
 * Builds the benchmark's scenarios, each pairing a run of the library with a floor that makes the
 * needed Windows calls directly, and giving both a check against the fixture's known answers. A
 * builder puts inputs, buffers and answers into one shared state that its lambdas capture, so the
 * state lives as long as the scenario or a copy of it. The runs only store what they got and the
 * checks compare it afterwards, so a check means something only after a run. Where a scenario uses
 * the caller's context or library it holds a reference, and the caller must keep that object
 * alive. The floor code relies on fixed buffers sized for the fixture's data.
 */
#include "Scenarios.h"

#include "CommandRecord.h"
#include "TestPaths.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>

using namespace quenzel;

namespace bench {

namespace {

using JGetAppClsidFunction = HRESULT(__cdecl*)(CLSID*);

std::string Mismatch(const char* what, const std::string& got, const std::string& expected) {
    return std::string(what) + " \"" + got + "\", expected \"" + expected + "\"";
}

// ---------------------------------------------------------------------------
// Floor pieces: the Windows calls alone, with fixed buffers and no library code.

// The application's branch as every lookup opens it: the engine names the
// application, whose ProgID names the key; both are released at the end.
class FloorBranch {
public:
    // Each failing step returns early and leaves m_progId null, which is what Identified reports.
    // The engine handle may be set even then, and the destructor frees it on its own test. Making
    // the object anew for each lookup is part of the cost measured.
    FloorBranch() {
        m_engine = LoadLibraryA("tarnhold.dll");
        if (!m_engine)
            return;
        auto query = reinterpret_cast<JGetAppClsidFunction>(
            reinterpret_cast<void*>(GetProcAddress(m_engine, "JGetAppCLSID")));
        CLSID application = GUID_NULL;
        // A successful call that answers with GUID_NULL counts as no application, just like a
        // failed one.
        if (!query || FAILED(query(&application)) || IsEqualGUID(application, GUID_NULL))
            return;
        if (FAILED(ProgIDFromCLSID(application, &m_progId)))
            m_progId = nullptr;
    }
    ~FloorBranch() {
        if (m_progId)
            CoTaskMemFree(m_progId);
        if (m_engine)
            FreeLibrary(m_engine);
    }
    // A copy would free the ProgID and the engine handle a second time.
    FloorBranch(const FloorBranch&) = delete;
    FloorBranch& operator=(const FloorBranch&) = delete;

    bool Identified() const { return m_progId != nullptr; }

    // branch + the parts, under HKEY_LOCAL_MACHINE.
    LONG Open(HKEY* key, const wchar_t* a, const wchar_t* b = L"", const wchar_t* c = L"") const {
        // Call this only when Identified is true, since wcscat must not get a null ProgID. The
        // parts bring their own backslashes: "\CLSID\", a braced CLSID and "\LocalServer32" join
        // to one path below the application's key, and unused parts are empty strings.
        wchar_t path[700] = L"Software\\Veldastrom\\Applications\\";
        // The cast gives all four elements one type. Without it the list would mix wchar_t* and
        // const wchar_t*, and the loop would not compile.
        for (const wchar_t* part : {static_cast<const wchar_t*>(m_progId), a, b, c})
            wcscat(path, part);
        return OpenAnsi(HKEY_LOCAL_MACHINE, path, key);
    }

    // Key paths are made as UTF-16 and opened in their ANSI form.
    static LONG OpenAnsi(HKEY root, const wchar_t* path, HKEY* key) {
        // Twice the 700 characters of the longest path Open can build, which leaves two bytes for
        // each character in a double-byte code page.
        char ansi[1400];
        if (!WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof ansi, nullptr, nullptr))
            ansi[0] = '\0';
        return RegOpenKeyExA(root, ansi, 0, KEY_QUERY_VALUE, key);
    }

private:
    HMODULE m_engine = nullptr;
    wchar_t* m_progId = nullptr;
};

// The standard registration's server file: LocalServer32, else InprocServer32.
bool FloorStandardServer(const CLSID& clsid, char* file) {
    // A braced GUID has 38 characters, and the terminator makes 39. The same size is used wherever
    // this file formats a CLSID.
    wchar_t braced[39];
    StringFromGUID2(clsid, braced, 39);
    wchar_t path[100] = L"CLSID\\";
    wcscat(path, braced);
    wcscat(path, L"\\");
    // Remembers where the key name starts, so that the second name can replace the first. "CLSID\"
    // is 6 characters, the GUID 38 and the backslash 1, so stem is 45 and cutting there leaves the
    // common part.
    const size_t stem = wcslen(path);
    HKEY key = nullptr;
    wcscat(path, L"LocalServer32");
    // The choice falls on whether the key opens, not on its value: a LocalServer32 key with an
    // unusable value makes the function fail rather than try InprocServer32.
    if (FloorBranch::OpenAnsi(HKEY_CLASSES_ROOT, path, &key) != ERROR_SUCCESS) {
        path[stem] = L'\0';
        wcscat(path, L"InprocServer32");
        if (FloorBranch::OpenAnsi(HKEY_CLASSES_ROOT, path, &key) != ERROR_SUCCESS)
            return false;
    }
    DWORD type = REG_NONE;
    // The capacity in bytes of the caller's buffer, which must therefore hold at least 260. A
    // longer value makes the query fail instead of being cut.
    DWORD size = 260;
    const LONG read =
        RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(file), &size);
    RegCloseKey(key);
    // Only a plain string is accepted. A REG_EXPAND_SZ value counts as no server, because nothing
    // here expands variables.
    return read == ERROR_SUCCESS && type == REG_SZ;
}

// The branch step of the server-file search; with progIdToo, the branch's
// ProgID key as well. True when the branch gave the file.
bool FloorBranchServer(const CLSID& clsid, char* file, bool progIdToo) {
    FloorBranch branch;
    if (!branch.Identified())
        return false;
    wchar_t braced[39];
    StringFromGUID2(clsid, braced, 39);
    bool found = false;
    HKEY key = nullptr;
    // The second Open runs only when the first fails, so at most one key is open afterwards and
    // the single RegCloseKey inside is enough.
    if (branch.Open(&key, L"\\CLSID\\", braced, L"\\LocalServer32") == ERROR_SUCCESS ||
        branch.Open(&key, L"\\CLSID\\", braced, L"\\InprocServer32") == ERROR_SUCCESS) {
        DWORD type = REG_NONE;
        DWORD size = 260;
        found = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(file),
                                 &size) == ERROR_SUCCESS &&
                type == REG_SZ;
        RegCloseKey(key);
    }
    // This value is read for its cost alone and then dropped, and it does not affect the result.
    // GetRunMacro's floor passes false and skips it, the information floor passes true.
    if (progIdToo && branch.Open(&key, L"\\CLSID\\", braced, L"\\ProgID") == ERROR_SUCCESS) {
        char progId[260];
        DWORD size = sizeof progId;
        RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(progId), &size);
        RegCloseKey(key);
    }
    return found;
}

// A class's ProgID: the branch's "ProgID" key first, then the standard lookup.
HRESULT FloorProgIdOfClass(const CLSID& clsid, wchar_t** progId) {
    {
        // The inner block releases the engine and the application's ProgID before the standard
        // lookup begins.
        FloorBranch branch;
        if (branch.Identified()) {
            wchar_t braced[39];
            StringFromGUID2(clsid, braced, 39);
            HKEY key = nullptr;
            if (branch.Open(&key, L"\\CLSID\\", braced, L"\\ProgID") == ERROR_SUCCESS) {
                // A value of more than 50 bytes ends in ERROR_MORE_DATA, and the search then goes
                // on with the standard lookup.
                char value[50];
                DWORD type = REG_NONE;
                DWORD size = sizeof value;
                const LONG read = RegQueryValueExA(key, nullptr, nullptr, &type,
                                                   reinterpret_cast<BYTE*>(value), &size);
                RegCloseKey(key);
                // An empty value or one of another type counts as missing. The copy has room for
                // one UTF-16 unit per byte read, which is enough because no character takes fewer
                // bytes than units: "A.B" with its terminator is 4 bytes and gets 8.
                // CoTaskMemAlloc matches ProgIDFromCLSID, so callers free either result in the
                // same way.
                if (read == ERROR_SUCCESS && type == REG_SZ && value[0]) {
                    *progId = static_cast<wchar_t*>(CoTaskMemAlloc(2 * size));
                    if (*progId) {
                        MultiByteToWideChar(CP_ACP, 0, value, -1, *progId, static_cast<int>(size));
                        return S_OK;
                    }
                }
            }
        }
    }
    return ProgIDFromCLSID(clsid, progId);
}

// A ProgID's CLSID: the branch's value, else the standard lookup.
HRESULT FloorClsidOfProgId(const wchar_t* progId, CLSID* clsid) {
    {
        FloorBranch branch;
        if (branch.Identified()) {
            HKEY key = nullptr;
            if (branch.Open(&key, L"\\PROGID\\", progId, L"\\CLSID") == ERROR_SUCCESS) {
                char value[50];
                // The value's type is not asked for, so the buffer starts as an empty string and
                // the test below also covers a query that stored no bytes.
                value[0] = '\0';
                DWORD size = sizeof value;
                const LONG read = RegQueryValueExA(key, nullptr, nullptr, nullptr,
                                                   reinterpret_cast<BYTE*>(value), &size);
                RegCloseKey(key);
                // The registry may hold a string without its terminator. memchr looks for one
                // within the bytes actually read, before the buffer is used as a string.
                if (read == ERROR_SUCCESS && value[0] && memchr(value, '\0', size)) {
                    wchar_t wide[50];
                    MultiByteToWideChar(CP_ACP, 0, value, -1, wide, 50);
                    const HRESULT hr = CLSIDFromString(wide, clsid);
                    // Text that is no valid CLSID does not end the search. It falls through to the
                    // standard lookup, as a missing key does.
                    if (SUCCEEDED(hr))
                        return hr;
                }
            }
        }
    }
    return CLSIDFromProgID(progId, clsid);
}

// The answer lies in the result code alone, and the member's id is thrown away. The const_cast is
// needed because GetIDsOfNames takes an array of non-const names.
bool FloorHas(ITypeInfo* info, const wchar_t* name) {
    OLECHAR* names[1] = {const_cast<OLECHAR*>(name)};
    MEMBERID id;
    return SUCCEEDED(info->GetIDsOfNames(names, 1, &id));
}

// The command test and the members of the flag word, in their order.
DWORD FloorCommandFlags(ITypeInfo* info, bool& command) {
    // Looked up first and kept, so both spellings are always asked for. Written inside the ||
    // below, it would be skipped whenever the other name was found, and the number of calls would
    // vary.
    const bool underscored = FloorHas(info, L"Command_Initialize");
    command = FloorHas(info, L"CommandInitialize") || underscored;
    DWORD flags = 0;
    if (FloorHas(info, L"IsStackable"))
        flags |= 0x040;
    // RibbonBar is asked for only when there is no Dialog, so 0x002 and 0x004 are never set
    // together and a class with a dialog costs one lookup less.
    if (FloorHas(info, L"Dialog"))
        flags |= 0x002;
    else if (FloorHas(info, L"RibbonBar"))
        flags |= 0x004;
    // The rows stand in the order of the lookups, which is why the bits do not rise evenly. A
    // class with IsStackable, Dialog and PreferredHeight gets 0x040 | 0x002 | 0x008 = 0x04A.
    static const struct {
        const wchar_t* name;
        DWORD bit;
    } sizes[] = {{L"PreferredHeight", 0x008},      {L"PreferredWidth", 0x010},
                 {L"PreferredDockState", 0x020},   {L"PreferredHeightLarge", 0x080},
                 {L"PreferredWidthLarge", 0x200},  {L"PreferredHeightSmall", 0x100},
                 {L"PreferredWidthSmall", 0x400}};
    for (const auto& size : sizes)
        if (FloorHas(info, size.name))
            flags |= size.bit;
    return flags;
}

// The defaults describe a failed run. commands has no counterpart in the library's answer: it lets
// the floor's check prove that the whole type library was walked.
struct RunMacroAnswer {
    HRESULT hr = E_FAIL;
    CLSID clsid = GUID_NULL;
    DWORD flags = 0;
    unsigned commands = 0;
    char server[260] = "";
};

// GetRunMacro's work for a ProgID: its CLSID, the server file, and the walk
// of the server's type library with every candidate's ProgID and members.
void FloorRunMacro(const wchar_t* progId, RunMacroAnswer& answer) {
    // Reset on each run, so an answer from an earlier round cannot stand in for one that failed
    // now.
    answer = RunMacroAnswer{};
    answer.hr = FloorClsidOfProgId(progId, &answer.clsid);
    if (FAILED(answer.hr))
        return;
    // The branch decides first, and the standard registration is consulted only when the branch
    // gives no file.
    if (!FloorBranchServer(answer.clsid, answer.server, false) &&
        !FloorStandardServer(answer.clsid, answer.server)) {
        answer.hr = E_FAIL;
        return;
    }
    wchar_t file[260];
    MultiByteToWideChar(CP_ACP, 0, answer.server, -1, file, 260);
    ITypeLib* library = nullptr;
    if (FAILED(LoadTypeLib(file, &library))) {
        answer.hr = E_FAIL;
        return;
    }
    TLIBATTR* libAttr = nullptr;
    // If the attributes cannot be had, the walk is skipped while hr still holds the lookup's
    // success. The floor's check notices this because commands is then 0.
    if (SUCCEEDED(library->GetLibAttr(&libAttr))) {
        for (UINT index = 0; index < library->GetTypeInfoCount(); ++index) {
            ITypeInfo* info = nullptr;
            if (FAILED(library->GetTypeInfo(index, &info)))
                break;
            TYPEATTR* attr = nullptr;
            if (SUCCEEDED(info->GetTypeAttr(&attr))) {
                const WORD flags = attr->wTypeFlags;
                // A control is taken whatever its other flags say, any other class only if it can
                // be created and is not hidden. So FCONTROL with FHIDDEN passes, but FCANCREATE
                // with FHIDDEN does not.
                if (attr->typekind == TKIND_COCLASS &&
                    ((flags & TYPEFLAG_FCONTROL) ||
                     ((flags & TYPEFLAG_FCANCREATE) && !(flags & TYPEFLAG_FHIDDEN)))) {
                    // Starts as null because the lookup may fail and its result is not tested. The
                    // conversion below is then skipped, and CoTaskMemFree accepts null.
                    wchar_t* classProgId = nullptr;
                    FloorProgIdOfClass(attr->guid, &classProgId);
                    bool command = false;
                    const DWORD word = FloorCommandFlags(info, command);
                    // The converted name is not used further. The conversion is made so that the
                    // floor pays for it, once per candidate class that has a ProgID.
                    char ansi[80];
                    if (classProgId)
                        WideCharToMultiByte(CP_ACP, 0, classProgId, -1, ansi, sizeof ansi, nullptr,
                                            nullptr);
                    // Every command is counted, but the flag word is kept only for the class asked
                    // for. The walk does not stop there, so its length does not depend on where
                    // that class stands.
                    if (command) {
                        ++answer.commands;
                        if (IsEqualGUID(attr->guid, answer.clsid))
                            answer.flags = word;
                    }
                    CoTaskMemFree(classProgId);
                }
                // The attributes belong to the type info and must be given back before it is
                // released.
                info->ReleaseTypeAttr(attr);
            }
            info->Release();
        }
        library->ReleaseTLibAttr(libAttr);
    }
    library->Release();
}

// A colour of -1 means none was given. It cannot be mistaken for a real one, since three bytes
// give at most 0xFFFFFF.
struct InformationAnswer {
    HRESULT hr = E_FAIL;
    char status[1024] = "";
    char tooltip[1024] = "";
    HANDLE image = nullptr;
    LONG colour = -1;
};

// The attempt to attach a name as a resource file beside the library: the
// user's language folder, the library's folder, then the normal search.
void FloorAttach(HMODULE library, const char* name) {
    char folder[MAX_PATH];
    const DWORD length = GetModuleFileNameA(library, folder, sizeof folder);
    if (!length)
        return;
    // Cuts behind the last backslash and keeps it, so the folder can be joined directly with a
    // name.
    char* last = std::strrchr(folder, '\\');
    if (last)
        last[1] = '\0';
    char path[2 * MAX_PATH + 1100];
    // The language becomes four hexadecimal digits: 0x0409 gives the subfolder "0409" under the
    // library's folder.
    std::snprintf(path, sizeof path, "%s%04X\\%s", folder, GetUserDefaultUILanguage() & 0xFFFF,
                  name);
    HMODULE found = nullptr;
    // A path of MAX_PATH characters or more is not tried at all, and the search moves on to the
    // library's own folder.
    if (std::strlen(path) < MAX_PATH)
        found = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!found) {
        std::snprintf(path, sizeof path, "%s%s", folder, name);
        found = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    if (!found)
        found = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Only the attempt is of interest here, so whatever was found is let go at once.
    if (found)
        FreeLibrary(found);
}

// GetRunMacroInformation's work for a command whose record holds inline
// texts and a colour, with its image under the plain ProgID.
void FloorInformation(const Context& context, const CLSID& clsid, InformationAnswer& answer) {
    // The defaults are set before the first step that can fail, so an early return leaves them in
    // place with E_FAIL. lstrcpynA cuts to the buffer and terminates the result.
    lstrcpynA(answer.tooltip, context.defaultTooltip.c_str(), sizeof answer.tooltip);
    lstrcpynA(answer.status, context.defaultStatus.c_str(), sizeof answer.status);
    answer.image = nullptr;
    answer.colour = -1;
    answer.hr = E_FAIL;
    char server[260];
    if (!FloorBranchServer(clsid, server, true) && !FloorStandardServer(clsid, server))
        return;

    int large = 0;
    int colourButtons = 0;
    // Both settings stay 0 when control.dll or one of its functions is missing, which selects the
    // small, monochrome style.
    if (HMODULE control = LoadLibraryA("control.dll")) {
        using Answer = int(__cdecl*)();
        if (auto usingLarge = reinterpret_cast<Answer>(
                reinterpret_cast<void*>(GetProcAddress(control, "UsingLargeButtons"))))
            large = usingLarge();
        if (auto usingColour = reinterpret_cast<Answer>(
                reinterpret_cast<void*>(GetProcAddress(control, "UsingColorButtons"))))
            colourButtons = usingColour();
        FreeLibrary(control);
    }
    wchar_t* wideProgId = nullptr;
    if (FAILED(ProgIDFromCLSID(clsid, &wideProgId)))
        return;
    char progId[260];
    WideCharToMultiByte(CP_ACP, 0, wideProgId, -1, progId, sizeof progId, nullptr, nullptr);
    char styled[264];
    // The suffix is size, then colour. For a ProgID "Demo.Tool", small buttons in colour give
    // "Demo.ToolSC". The four extra bytes of the buffer leave room for the two letters.
    std::snprintf(styled, sizeof styled, "%s%s%s", progId, large ? "L" : "S",
                  colourButtons ? "C" : "M");

    HMODULE module = LoadLibraryA(server);
    if (module) {
        char text[2048];
        // These point at empty strings until a record matches, and then into text, so text must
        // stay unchanged until the copies below are made. A server without a matching record thus
        // gives empty texts, not the defaults.
        const char* status = "";
        const char* tooltip = "";
        const char* colour = "";
        // Ids run upwards from 1 and the first missing or empty string ends the search, so a
        // record behind a gap would not be found.
        for (UINT id = 1; LoadStringA(module, id, text, sizeof text) > 0; ++id) {
            const size_t p = std::strcspn(text, ";,");
            if (!text[p])
                continue;  // no string of the fixture goes without a separator
            text[p] = '\0';
            if (lstrcmpiA(text, progId) != 0)
                continue;
            // name,,status,tooltip,colour
            char* field = text + p + 2;
            // With "Demo.Tool,,Ready,Tip,rgb(1,2,3)" p is 9, and p + 2 = 11 passes both commas to
            // "Ready". Each later separator is overwritten with a terminator. The colour is not
            // cut, because its own commas would be taken for separators.
            status = field;
            field += std::strcspn(field, ";,");
            *field++ = '\0';
            tooltip = field;
            field += std::strcspn(field, ";,");
            *field++ = '\0';
            colour = field;
            break;
        }
        // String 1 goes into a buffer of its own, since text still holds the fields of the
        // matching record.
        char name[1024];
        if (LoadStringA(module, 1, name, sizeof name - 1) > 0)
            FloorAttach(context.library.module, name);
        int red = 0;
        int green = 0;
        int blue = 0;
        // Red goes into the lowest byte, as in a Windows COLORREF: rgb(255,128,0) becomes
        // 0x0080FF. Unless all three numbers are read, the colour stays -1.
        if (std::sscanf(colour, "rgb(%d,%d,%d)", &red, &green, &blue) == 3)
            answer.colour = (blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF);
        lstrcpynA(answer.status, status, sizeof answer.status);
        lstrcpynA(answer.tooltip, tooltip, sizeof answer.tooltip);
        // The styled name is asked for first and the plain one only when that gives nothing. With
        // the image under the plain ProgID, both calls are made for each command.
        answer.image = context.engineImage(module, styled);
        if (!answer.image)
            answer.image = context.engineImage(module, progId);
        FreeLibrary(module);
        // Success depends on the server loading, not on a record or an image being found.
        // CheckInformation catches those cases through the values.
        answer.hr = S_OK;
    }
    CoTaskMemFree(wideProgId);
}

// Shared by the library's and the floor's checks, so both are held to the same truth. It reports
// the first difference, with the command's ProgID in front. For the image it tests only that there
// is one, not which name supplied it.
std::string CheckInformation(unsigned number, HRESULT hr, const char* status, const char* tooltip,
                             HANDLE image, LONG colour) {
    const std::string which = CommandProgId(number) + ": ";
    if (hr != S_OK)
        return which + "result " + Hex(static_cast<unsigned long>(hr));
    if (status != CommandStatus(number))
        return which + Mismatch("status", status, CommandStatus(number));
    if (tooltip != CommandTooltip(number))
        return which + Mismatch("tooltip", tooltip, CommandTooltip(number));
    if (colour != CommandColour(number))
        return which + "colour " + Hex(static_cast<unsigned long>(colour)) + ", expected " +
               Hex(static_cast<unsigned long>(CommandColour(number)));
    if (!image)
        return which + "no image";
    return "";
}

}  // namespace

Scenario RunMacroScenario(Context& context, unsigned classCount, unsigned target) {
    struct State {
        std::string progId;
        std::wstring wideProgId;
        std::string server;
        GUID clsid;
        HRESULT hr = E_FAIL;
        // Starts at -1 so that a call that never writes it is reported as cancelled rather than
        // passing as 0.
        int cancelled = -1;
        char command[2048] = "";
        GUID answer = GUID_NULL;
        DWORD flags = 0;
        RunMacroAnswer floor;
    };
    auto state = std::make_shared<State>();
    state->progId = LargeProgId(target);
    state->wideProgId = Wide(state->progId);
    // classCount does not create anything: it chooses which server file is expected. The target
    // must be a class registered for that file, or the floor's check fails on the server name.
    state->server = classCount == LargeClassCount ? context.fixture.classes2000
                                                  : context.fixture.classes200;
    state->clsid = LargeClass(target);
    HostLibrary& library = context.library;

    Scenario s;
    char name[80];
    std::snprintf(name, sizeof name, "GetRunMacro by ProgID, %u classes", classCount);
    s.name = name;
    s.floor = "ProgID and server lookups, LoadTypeLib, GetLibAttr, per type GetTypeInfo/"
              "GetTypeAttr, per class its ProgID lookup and member look-ups";
    s.target = 1.05;
    s.library = [state, &library] {
        // Cleared before each call, so a correct flag word from an earlier round cannot hide a
        // call that stopped setting it.
        state->flags = 0;
        state->hr = library.GetRunMacro(nullptr, nullptr, state->progId.c_str(), &state->cancelled,
                                        state->command, &state->answer, &state->flags, nullptr,
                                        nullptr, QUENZEL_KIND_MACRO_COMMAND, 0);
    };
    s.floorRun = [state] { FloorRunMacro(state->wideProgId.c_str(), state->floor); };
    s.checkLibrary = [state]() -> std::string {
        if (state->hr != S_OK)
            return "result " + Hex(static_cast<unsigned long>(state->hr));
        if (state->cancelled != 0)
            return "cancelled";
        // The command must come back as the ProgID that was passed in. The result code is tested
        // before the other fields, as they mean little after a failure.
        if (state->progId != state->command)
            return Mismatch("command", state->command, state->progId);
        if (!IsEqualGUID(state->answer, state->clsid))
            return "CLSID " + BracedGuid(state->answer);
        if (state->flags != LargeFlags)
            return "flags " + Hex(state->flags);
        return "";
    };
    s.checkFloor = [state, classCount]() -> std::string {
        const RunMacroAnswer& a = state->floor;
        if (a.hr != S_OK || !IsEqualGUID(a.clsid, state->clsid) || a.flags != LargeFlags ||
            state->server != a.server)
            return "lookups or walk went wrong";
        // Compares the number of commands walked with the library's size. A floor that stopped
        // early would look fast and make the ratio meaningless.
        if (a.commands != classCount)
            return "walked " + std::to_string(a.commands) + " commands";
        return "";
    };
    return s;
}

Scenario InformationScenario(Context& context) {
    // Arrays have one element more than there are commands, so that a command's number, counted
    // from 1, is its index and element 0 stays unused. With about 4 KB of text per command the
    // whole is large, and make_shared puts it on the heap.
    struct Answers {
        HRESULT hr[CommandCount + 1] = {};
        char status[CommandCount + 1][1024] = {};
        char tooltip[CommandCount + 1][1024] = {};
        HANDLE image[CommandCount + 1] = {};
        LONG colour[CommandCount + 1] = {};
        InformationAnswer floor[CommandCount + 1];
        GUID clsid[CommandCount + 1] = {};
    };
    auto state = std::make_shared<Answers>();
    for (unsigned n = 1; n <= CommandCount; ++n)
        state->clsid[n] = CommandClass(n);
    Context* ctx = &context;

    Scenario s;
    s.name = "GetRunMacroInformation, 200 commands of one server";
    s.floor = "class and server lookups, control.dll, LoadLibraryA of the server, attaching "
              "string 1, LoadStringA scan to the record, styled then plain image, FreeLibrary";
    s.target = 1.05;
    // Each run overwrites the image handles of the previous one, so tidy has to come between two
    // runs or those images are lost without being deleted.
    s.library = [state, ctx] {
        for (unsigned n = 1; n <= CommandCount; ++n)
            state->hr[n] = ctx->library.GetRunMacroInformation(
                nullptr, &state->clsid[n], nullptr, nullptr, sizeof state->status[n],
                state->status[n], sizeof state->tooltip[n], state->tooltip[n], &state->image[n],
                &state->colour[n]);
    };
    s.floorRun = [state, ctx] {
        for (unsigned n = 1; n <= CommandCount; ++n)
            FloorInformation(*ctx, state->clsid[n], state->floor[n]);
    };
    s.checkLibrary = [state]() -> std::string {
        for (unsigned n = 1; n <= CommandCount; ++n) {
            const std::string wrong = CheckInformation(n, state->hr[n], state->status[n],
                                                       state->tooltip[n], state->image[n],
                                                       state->colour[n]);
            if (!wrong.empty())
                return wrong;
        }
        return "";
    };
    s.checkFloor = [state]() -> std::string {
        for (unsigned n = 1; n <= CommandCount; ++n) {
            const InformationAnswer& a = state->floor[n];
            const std::string wrong =
                CheckInformation(n, a.hr, a.status, a.tooltip, a.image, a.colour);
            if (!wrong.empty())
                return wrong;
        }
        return "";
    };
    // The images belong to the caller.
    s.tidy = [state, ctx] {
        for (unsigned n = 1; n <= CommandCount; ++n) {
            if (state->image[n])
                DeleteObject(state->image[n]);
            if (state->floor[n].image)
                DeleteObject(state->floor[n].image);
            // Clearing the handles makes a second tidy harmless and lets the next check notice an
            // image that was not delivered.
            state->image[n] = state->floor[n].image = nullptr;
        }
        // The engine double notes every image name asked for.
        const CLSID application = GuidFromText(test_application::Clsid);
        // The notes are emptied so that they do not grow from round to round. The application's
        // CLSID is set after the reset, because the branch lookups of the next round need the
        // engine to name it.
        ctx->fixture.engine.Reset();
        ctx->fixture.engine.Answer(S_OK, &application);
    };
    return s;
}

// The context is not used: the scan needs only the module and the position. repeats makes one
// measured run longer, so position 5,000 with 2 repeats costs the floor 10,000 LoadStringA calls.
Scenario ScanScenario(Context&, HMODULE scan, unsigned position, int repeats) {
    struct State {
        std::string name;
        int found = -1;
        LONG statusId = 0;
        LONG tooltipId = 0;
        LONG colour = 0;
        char resourceFile[RecordFieldSize] = "";
        char statusText[RecordFieldSize] = "";
        char tooltipText[RecordFieldSize] = "";
        UINT floorAt = 0;
    };
    auto state = std::make_shared<State>();
    state->name = ScanName(position);

    Scenario s;
    char name[80];
    std::snprintf(name, sizeof name, "record scan, match at string %u", position);
    s.name = name;
    s.floor = "LoadStringA of every string up to the match, its name compared with lstrcmpiA";
    s.target = 1.05;
    s.library = [state, scan, repeats] {
        for (int i = 0; i < repeats; ++i) {
            // The ids go in with their defaults and come back changed, so they and the texts are
            // set anew for each repeat. Otherwise a repeat would start from the previous answer.
            state->statusId = DefaultStatusId;
            state->tooltipId = DefaultTooltipId;
            state->statusText[0] = state->tooltipText[0] = '\0';
            state->found = FindCommandRecord(scan, state->name.c_str(), state->resourceFile,
                                             &state->statusId, &state->tooltipId,
                                             state->statusText, state->tooltipText,
                                             &state->colour);
        }
    };
    s.floorRun = [state, scan, repeats] {
        for (int i = 0; i < repeats; ++i) {
            char text[RecordTextSize];
            // Ids start at 1, so 0 stands for not found and can never equal a valid position.
            state->floorAt = 0;
            for (UINT id = 1; LoadStringA(scan, id, text, RecordTextSize) > 0; ++id) {
                const size_t p = std::strcspn(text, ";,");
                // Without a separator strcspn returns the full length, and this only rewrites the
                // existing terminator. The whole string is then compared as a name.
                text[p] = '\0';
                if (lstrcmpiA(text, state->name.c_str()) == 0) {
                    state->floorAt = id;
                    break;
                }
            }
        }
    };
    s.checkLibrary = [state, position]() -> std::string {
        // Success is 0 here. The two ids must have changed from the defaults to the values for
        // inline text, and 0xFF is pure red with red in the lowest byte.
        if (state->found != 0 || state->statusId != InlineStatusText ||
            state->tooltipId != InlineTooltipText || state->colour != 0xFF)
            return "record fields wrong";
        if (state->statusText != ScanStatus(position))
            return Mismatch("status", state->statusText, ScanStatus(position));
        return "";
    };
    s.checkFloor = [state, position]() -> std::string {
        return state->floorAt == position ? "" : "found at " + std::to_string(state->floorAt);
    };
    return s;
}

Scenario BranchScenario(Context& context) {
    struct State {
        std::wstring progIds[BranchProgIdCount];
        GUID expected[BranchProgIdCount];
        GUID library[BranchProgIdCount];
        GUID floor[BranchProgIdCount];
        HRESULT hr[BranchProgIdCount];
    };
    // make_shared zeroes the arrays that have no initialisers, so a GUID that no run has written
    // cannot pass for an expected one.
    auto state = std::make_shared<State>();
    for (unsigned i = 0; i < BranchProgIdCount; ++i) {
        state->progIds[i] = BranchProgId(i);
        state->expected[i] = BranchClass(i);
    }
    HostLibrary& library = context.library;

    Scenario s;
    s.name = "QuenzelCLSIDFromProgID, application branch, 500 calls";
    s.floor = "engine and application ProgID, the branch key read, CLSIDFromString";
    s.target = 1.05;
    s.library = [state, &library] {
        for (unsigned i = 0; i < BranchProgIdCount; ++i)
            state->hr[i] = library.QuenzelCLSIDFromProgID(state->progIds[i].c_str(),
                                                          &state->library[i]);
    };
    // The result code is not kept. The check compares the CLSIDs alone, and a failed lookup does
    // not yield the expected one.
    s.floorRun = [state] {
        for (unsigned i = 0; i < BranchProgIdCount; ++i)
            FloorClsidOfProgId(state->progIds[i].c_str(), &state->floor[i]);
    };
    s.checkLibrary = [state]() -> std::string {
        for (unsigned i = 0; i < BranchProgIdCount; ++i)
            if (state->hr[i] != S_OK || !IsEqualGUID(state->library[i], state->expected[i]))
                return Narrow(state->progIds[i]) + ": " +
                       Hex(static_cast<unsigned long>(state->hr[i])) + " " +
                       BracedGuid(state->library[i]);
        return "";
    };
    s.checkFloor = [state]() -> std::string {
        for (unsigned i = 0; i < BranchProgIdCount; ++i)
            if (!IsEqualGUID(state->floor[i], state->expected[i]))
                return Narrow(state->progIds[i]) + ": " + BracedGuid(state->floor[i]);
        return "";
    };
    return s;
}

// Takes strings and the fixture instead of a Context, since a Context refers to a loaded library
// and this scenario needs none to be loaded. The values are copied into the state, so the
// arguments need not outlive the call.
Scenario ColdLoadScenario(Fixture& fixture, const std::string& defaultStatus,
                          const std::string& defaultTooltip) {
    struct State {
        std::string library;
        std::string floorLibrary;
        std::string status;
        std::string tooltip;
        HRESULT hr = E_FAIL;
        bool loaded = false;
        bool unloaded = false;
        bool floorLoaded = false;
        char statusBuffer[1024] = "";
        char tooltipBuffer[1024] = "";
    };
    auto state = std::make_shared<State>();
    state->library = fixture.library;
    state->floorLibrary = fixture.floorLibrary;
    state->status = defaultStatus;
    state->tooltip = defaultTooltip;

    Scenario s;
    s.name = "cold load of quenzel.dll + first call";
    s.floor = "LoadLibraryA + FreeLibrary of quenzel-floor.dll (same file, entry does nothing)";
    s.library = [state] {
        // Reset first, so that a load failure or a missing export in this round is reported as
        // E_FAIL and not covered by an earlier S_OK.
        state->hr = E_FAIL;
        HMODULE module = LoadLibraryA(state->library.c_str());
        state->loaded = module != nullptr;
        if (!module)
            return;
        using Texts = HRESULT(__cdecl*)(int, char*, int, char*);
        if (auto texts = reinterpret_cast<Texts>(
                reinterpret_cast<void*>(GetProcAddress(module, "GetDefaultStatusAndToolTip"))))
            state->hr = texts(sizeof state->statusBuffer, state->statusBuffer,
                              sizeof state->tooltipBuffer, state->tooltipBuffer);
        // This must drop the last reference, so that the next round loads the file again. The
        // check below tests that it did.
        FreeLibrary(module);
    };
    s.floorRun = [state] {
        HMODULE module = LoadLibraryA(state->floorLibrary.c_str());
        state->floorLoaded = module != nullptr;
        if (module)
            FreeLibrary(module);
    };
    s.checkLibrary = [state]() -> std::string {
        if (!state->loaded)
            return "quenzel.dll does not load";
        // Looks the module up by its full path after the run. Any handle still held elsewhere
        // would turn the later loads into mere reference counting, with times far too low.
        if (GetModuleHandleA(state->library.c_str()))
            return "quenzel.dll stays loaded: not a cold load";
        if (state->hr != S_OK)
            return "result " + Hex(static_cast<unsigned long>(state->hr));
        // The texts must equal those read straight from the resource file, which shows that the
        // first call after loading did its real work.
        if (state->status != state->statusBuffer)
            return Mismatch("status", state->statusBuffer, state->status);
        if (state->tooltip != state->tooltipBuffer)
            return Mismatch("tooltip", state->tooltipBuffer, state->tooltip);
        return "";
    };
    // The floor returns no data, so loading is all there is to test. Whether its imports match the
    // library's is tested separately by the caller.
    s.checkFloor = [state]() -> std::string {
        return state->floorLoaded ? "" : "quenzel-floor.dll does not load";
    };
    return s;
}

}  // namespace bench
