#include "Scenarios.h"

#include "CommandRecord.h"
#include "Handles.h"
#include "TestPaths.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>

using namespace quenzel;

namespace benchmark {

namespace {

using JGetAppClsidFunction = HRESULT(__cdecl*)(CLSID*);

std::string Mismatch(const char* what, const std::string& got, const std::string& expected) {
    return std::string(what) + " \"" + got + "\", expected \"" + expected + "\"";
}

// The images GetRunMacroInformation and the engine hand out belong to the caller.
using Image = GdiObject<HANDLE>;

// ---------------------------------------------------------------------------
// Floor pieces: the Windows calls alone, with fixed buffers and no library code.

// The application's branch as every lookup opens it: the engine names the
// application, whose ProgID names the key; both are released at the end.
class FloorBranch {
public:
    // Each early return leaves m_progId empty, so callers must ask Identified() before Open.
    FloorBranch() : m_engine(LoadLibraryA("tarnhold.dll")) {
        if (!m_engine)
            return;
        auto query = reinterpret_cast<JGetAppClsidFunction>(
            reinterpret_cast<void*>(GetProcAddress(m_engine.get(), "JGetAppCLSID")));
        // Starting from GUID_NULL lets a query that succeeds without naming an application be told
        // apart from a real answer.
        CLSID application = GUID_NULL;
        if (!query || FAILED(query(&application)) || IsEqualGUID(application, GUID_NULL))
            return;
        // What a failed call leaves in the slot is not ours to free.
        if (FAILED(ProgIDFromCLSID(application, m_progId.put())))
            m_progId.release();
    }

    bool Identified() const { return static_cast<bool>(m_progId); }

    // branch + the parts, under HKEY_LOCAL_MACHINE.
    LONG Open(HKEY* key, const wchar_t* a, const wchar_t* b = L"", const wchar_t* c = L"") const {
        // Joins prefix, application ProgID and parts as they are, so the callers supply the
        // backslashes. With "\CLSID\", a braced GUID and "\ProgID" the path ends in
        // <application>\CLSID\{...}\ProgID. The whole, terminator included, has to fit in 700
        // characters.
        wchar_t path[700] = L"Software\\Veldastrom\\Applications\\";
        for (const wchar_t* part : {static_cast<const wchar_t*>(m_progId.get()), a, b, c})
            wcscat(path, part);
        return OpenAnsi(HKEY_LOCAL_MACHINE, path, key);
    }

    // Key paths are made as UTF-16 and opened in their ANSI form.
    static LONG OpenAnsi(HKEY root, const wchar_t* path, HKEY* key) {
        // Two bytes for each of the 700 characters a path from Open can have, enough for a
        // double-byte code page.
        char ansi[1400];
        if (!WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof ansi, nullptr, nullptr))
            ansi[0] = '\0';
        return RegOpenKeyExA(root, ansi, 0, KEY_QUERY_VALUE, key);
    }

private:
    // The ProgID goes first, then the engine.
    ModuleHandle m_engine;
    TaskMemory<wchar_t> m_progId;
};

// The standard registration's server file: LocalServer32, else InprocServer32.
bool FloorStandardServer(const CLSID& clsid, char* file) {
    // A braced GUID is 38 characters long, and the terminator makes 39.
    wchar_t braced[39];
    StringFromGUID2(clsid, braced, 39);
    wchar_t path[100] = L"CLSID\\";
    wcscat(path, braced);
    wcscat(path, L"\\");
    // The length up to and including the second backslash. Cutting the path here removes
    // "LocalServer32" again, so that "InprocServer32" can take its place.
    const size_t stem = wcslen(path);
    RegistryKey key;
    wcscat(path, L"LocalServer32");
    if (FloorBranch::OpenAnsi(HKEY_CLASSES_ROOT, path, key.put()) != ERROR_SUCCESS) {
        path[stem] = L'\0';
        wcscat(path, L"InprocServer32");
        if (FloorBranch::OpenAnsi(HKEY_CLASSES_ROOT, path, key.put()) != ERROR_SUCCESS)
            return false;
    }
    DWORD type = REG_NONE;
    // The capacity going in and the stored length coming out; file must therefore offer 260 bytes.
    // A longer value makes the read fail.
    DWORD size = 260;
    const LONG read =
        RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(file), &size);
    // Another type, such as REG_EXPAND_SZ, does not count as a server file.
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
    {
        // The inner scope closes the server key before the ProgID key is opened below. The ||
        // tries InprocServer32 only when LocalServer32 cannot be opened; a LocalServer32 key
        // without a usable value does not lead on to it.
        RegistryKey key;
        if (branch.Open(key.put(), L"\\CLSID\\", braced, L"\\LocalServer32") == ERROR_SUCCESS ||
            branch.Open(key.put(), L"\\CLSID\\", braced, L"\\InprocServer32") == ERROR_SUCCESS) {
            DWORD type = REG_NONE;
            DWORD size = 260;
            found = RegQueryValueExA(key.get(), nullptr, nullptr, &type,
                                     reinterpret_cast<BYTE*>(file), &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
        }
    }
    RegistryKey key;
    // The value is read for the sake of the call and then dropped: found depends on the server key
    // alone.
    if (progIdToo && branch.Open(key.put(), L"\\CLSID\\", braced, L"\\ProgID") == ERROR_SUCCESS) {
        char progId[260];
        DWORD size = sizeof progId;
        RegQueryValueExA(key.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(progId),
                         &size);
    }
    return found;
}

// A class's ProgID: the branch's "ProgID" key first, then the standard lookup.
HRESULT FloorProgIdOfClass(const CLSID& clsid, wchar_t** progId) {
    {
        // The block ends the branch's life, and with it the hold on the engine, before the
        // standard lookup at the bottom runs.
        FloorBranch branch;
        if (branch.Identified()) {
            wchar_t braced[39];
            StringFromGUID2(clsid, braced, 39);
            RegistryKey key;
            if (branch.Open(key.put(), L"\\CLSID\\", braced, L"\\ProgID") == ERROR_SUCCESS) {
                // A ProgID that does not fit in 50 bytes fails the read, and the standard lookup
                // answers instead.
                char value[50];
                DWORD type = REG_NONE;
                DWORD size = sizeof value;
                const LONG read = RegQueryValueExA(key.get(), nullptr, nullptr, &type,
                                                   reinterpret_cast<BYTE*>(value), &size);
                key.reset();
                if (read == ERROR_SUCCESS && type == REG_SZ && value[0]) {
                    *progId = static_cast<wchar_t*>(CoTaskMemAlloc(2 * size));
                    // The block has one wide character for each byte read, which suffices because
                    // the conversion yields no more characters than bytes: "Acme.Line" with its
                    // terminator is 10 bytes and gets 20. It comes from CoTaskMemAlloc, as
                    // ProgIDFromCLSID's does, so the caller frees both answers in the same way.
                    // When the allocation fails, the standard lookup still gets its turn.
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
            RegistryKey key;
            if (branch.Open(key.put(), L"\\PROGID\\", progId, L"\\CLSID") == ERROR_SUCCESS) {
                char value[50];
                value[0] = '\0';
                DWORD size = sizeof value;
                const LONG read = RegQueryValueExA(key.get(), nullptr, nullptr, nullptr,
                                                   reinterpret_cast<BYTE*>(value), &size);
                key.reset();
                // The registry may hold text without a terminator. The conversion below runs to
                // the first zero, so one has to lie within the bytes actually read.
                if (read == ERROR_SUCCESS && value[0] && memchr(value, '\0', size)) {
                    wchar_t wide[50];
                    MultiByteToWideChar(CP_ACP, 0, value, -1, wide, 50);
                    // A value that does not parse is no final answer; control drops to the
                    // standard lookup.
                    const HRESULT hr = CLSIDFromString(wide, clsid);
                    if (SUCCEEDED(hr))
                        return hr;
                }
            }
        }
    }
    return CLSIDFromProgID(progId, clsid);
}

// The id itself is of no interest: success means that the type has a member of that name. The cast
// is there because GetIDsOfNames takes non-const names.
bool FloorHas(ITypeInfo* info, const wchar_t* name) {
    OLECHAR* names[1] = {const_cast<OLECHAR*>(name)};
    MEMBERID id;
    return SUCCEEDED(info->GetIDsOfNames(names, 1, &id));
}

// The command test and the members of the flag word, in their order.
DWORD FloorCommandFlags(ITypeInfo* info, bool& command) {
    // Asked in a statement of its own so that both names are looked up for each class. As the
    // right operand of the || below, this call would be skipped whenever the first name was found,
    // and the floor would do less work.
    const bool underscored = FloorHas(info, L"Command_Initialize");
    command = FloorHas(info, L"CommandInitialize") || underscored;
    DWORD flags = 0;
    if (FloorHas(info, L"IsStackable"))
        flags |= 0x040;
    // RibbonBar is looked up only without a Dialog member, so bits 0x002 and 0x004 do not occur
    // together. A class with IsStackable, Dialog and PreferredWidth gets 0x040 | 0x002 | 0x010 =
    // 0x052.
    if (FloorHas(info, L"Dialog"))
        flags |= 0x002;
    else if (FloorHas(info, L"RibbonBar"))
        flags |= 0x004;
    // The rows stand in the order of the look-ups, which is not the order of the bits.
    static const struct {
        const wchar_t* name;
        DWORD bit;
    } sizes[] = {{L"PreferredHeight", 0x008},     {L"PreferredWidth", 0x010},
                 {L"PreferredDockState", 0x020},  {L"PreferredHeightLarge", 0x080},
                 {L"PreferredWidthLarge", 0x200}, {L"PreferredHeightSmall", 0x100},
                 {L"PreferredWidthSmall", 0x400}};
    for (const auto& size : sizes)
        if (FloorHas(info, size.name))
            flags |= size.bit;
    return flags;
}

// The outcome of one floor walk. commands counts the classes that pass the command test, while
// flags belongs to the single class clsid and stays 0 if the walk does not meet it as a command.
struct RunMacroAnswer {
    HRESULT hr = E_FAIL;
    CLSID clsid = GUID_NULL;
    DWORD flags = 0;
    unsigned commands = 0;
    char server[260] = "";
};

// One type of the server's library: a creatable or control coclass has its
// ProgID looked up and its members looked for.
void FloorCatalogue(ITypeInfo* info, RunMacroAnswer& answer) {
    TypeAttributes attr(info);
    if (FAILED(info->GetTypeAttr(attr.put())))
        return;
    const WORD flags = attr->wTypeFlags;
    // A control passes even when hidden; any other coclass must be creatable and not hidden. So
    // FCONTROL with FHIDDEN goes on, and FCANCREATE with FHIDDEN is left out.
    if (attr->typekind != TKIND_COCLASS ||
        (!(flags & TYPEFLAG_FCONTROL) &&
         (!(flags & TYPEFLAG_FCANCREATE) || (flags & TYPEFLAG_FHIDDEN))))
        return;
    // The lookup's result does not decide anything: a class without a ProgID is still tested and
    // counted.
    TaskMemory<wchar_t> classProgId;
    FloorProgIdOfClass(attr->guid, classProgId.put());
    bool command = false;
    const DWORD word = FloorCommandFlags(info, command);
    char ansi[80];
    if (classProgId)
        WideCharToMultiByte(CP_ACP, 0, classProgId.get(), -1, ansi, sizeof ansi, nullptr, nullptr);
    // The flag word was worked out for each candidate, but it is kept just for the class that was
    // asked for. The count shows afterwards whether the walk covered the whole library.
    if (command) {
        ++answer.commands;
        if (IsEqualGUID(attr->guid, answer.clsid))
            answer.flags = word;
    }
}

// GetRunMacro's work for a ProgID: its CLSID, the server file, and the walk
// of the server's type library with every candidate's ProgID and members.
void FloorRunMacro(const wchar_t* progId, RunMacroAnswer& answer) {
    // Clears the previous round's answer; otherwise commands would keep adding up from run to run.
    answer = RunMacroAnswer{};
    answer.hr = FloorClsidOfProgId(progId, &answer.clsid);
    if (FAILED(answer.hr))
        return;
    // The && makes the standard registration a fallback, consulted only when the branch gave no
    // file.
    if (!FloorBranchServer(answer.clsid, answer.server, false) &&
        !FloorStandardServer(answer.clsid, answer.server)) {
        answer.hr = E_FAIL;
        return;
    }
    wchar_t file[260];
    MultiByteToWideChar(CP_ACP, 0, answer.server, -1, file, 260);
    ComPtr<ITypeLib> library;
    // From here a failure has to overwrite hr, which still holds the success of the CLSID lookup.
    if (FAILED(LoadTypeLib(file, library.put()))) {
        answer.hr = E_FAIL;
        return;
    }
    LibraryAttributes libAttr(library.get());
    if (FAILED(library->GetLibAttr(libAttr.put())))
        return;
    for (UINT index = 0; index < library->GetTypeInfoCount(); ++index) {
        ComPtr<ITypeInfo> info;
        if (FAILED(library->GetTypeInfo(index, info.put())))
            break;
        FloorCatalogue(info.get(), answer);
    }
}

// What the floor found for one command. A colour of -1 means that the record gave none; it cannot
// be mistaken for a real one, as those lie between 0 and 0xFFFFFF.
struct InformationAnswer {
    HRESULT hr = E_FAIL;
    char status[1024] = "";
    char tooltip[1024] = "";
    Image image;
    LONG colour = -1;
};

// The attempt to attach a name as a resource file beside the library: the
// user's language folder, the library's folder, then the normal search.
void FloorAttach(HMODULE library, const char* name) {
    char folder[MAX_PATH];
    const DWORD length = GetModuleFileNameA(library, folder, sizeof folder);
    if (!length)
        return;
    // Cuts behind the last backslash and keeps it, so the language folder or the name can be
    // appended directly.
    char* last = std::strrchr(folder, '\\');
    if (last)
        last[1] = '\0';
    char path[2 * MAX_PATH + 1100];
    // The language becomes four hexadecimal digits: 0x0409 with "texts.dll" gives
    // <folder>\0409\texts.dll.
    std::snprintf(path, sizeof path, "%s%04X\\%s", folder, GetUserDefaultUILanguage() & 0xFFFF,
                  name);
    // Owned by this function, so whatever gets attached is released on return; the load and the
    // release are the work wanted here, not the handle.
    ModuleHandle found;
    if (std::strlen(path) < MAX_PATH)
        found.reset(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!found) {
        std::snprintf(path, sizeof path, "%s%s", folder, name);
        found.reset(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    }
    if (!found)
        found.reset(LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

// The host's button style, from its control library: "LC" for large colour
// buttons, "SM" for small monochrome ones.
void FloorButtonStyle(char (&style)[3]) {
    // Both stay 0 when control.dll or the export in question is missing, which gives "S" and "M".
    // The two letters are independent, so "LM" and "SC" can come out as well.
    int large = 0;
    int colour = 0;
    if (const ModuleHandle control{LoadLibraryA("control.dll")}) {
        using Answer = int(__cdecl*)();
        if (auto usingLarge = reinterpret_cast<Answer>(
                reinterpret_cast<void*>(GetProcAddress(control.get(), "UsingLargeButtons"))))
            large = usingLarge();
        if (auto usingColour = reinterpret_cast<Answer>(
                reinterpret_cast<void*>(GetProcAddress(control.get(), "UsingColorButtons"))))
            colour = usingColour();
    }
    style[0] = large ? 'L' : 'S';
    style[1] = colour ? 'C' : 'M';
    style[2] = '\0';
}

// One parsed record. The pointers are borrowed from the buffer that was scanned, and the empty
// defaults stand when no record matched.
struct FloorRecord {
    const char* status = "";
    const char* tooltip = "";
    const char* colour = "";
};

// The scan of the server's strings for the command's record
// "name,,status,tooltip,colour"; its fields point into text.
FloorRecord FloorFindRecord(HMODULE server, const char* progId, char (&text)[2048]) {
    FloorRecord record;
    // Ids are taken as consecutive from 1: the first string that is missing or empty ends the
    // scan. Each load overwrites text, so the fields are set only for the string that stops the
    // loop.
    for (UINT id = 1; LoadStringA(server, id, text, sizeof text) > 0; ++id) {
        const size_t p = std::strcspn(text, ";,");
        if (!text[p])
            continue;  // no string of the fixture goes without a separator
        // Ending the string at the first separator leaves the name alone for the comparison, which
        // ignores case.
        text[p] = '\0';
        if (lstrcmpiA(text, progId) != 0)
            continue;
        // Skips the separator and the empty second field. In "Cmd,,Ready,Tip,rgb(1,2,3)" p is 3
        // and the status begins at 5.
        char* field = text + p + 2;
        record.status = field;
        field += std::strcspn(field, ";,");
        *field++ = '\0';
        record.tooltip = field;
        field += std::strcspn(field, ";,");
        *field++ = '\0';
        // The last field runs to the end of the string and is not cut at a separator, since
        // "rgb(1,2,3)" contains commas itself.
        record.colour = field;
        break;
    }
    return record;
}

// GetRunMacroInformation's work for a command whose record holds inline
// texts and a colour, with its image under the plain ProgID.
void FloorInformation(const Context& context, const CLSID& clsid, InformationAnswer& answer) {
    // The defaults and the failure code go in first, so each early return below leaves a complete
    // answer and no image of an earlier run.
    lstrcpynA(answer.tooltip, context.defaultTooltip.c_str(), sizeof answer.tooltip);
    lstrcpynA(answer.status, context.defaultStatus.c_str(), sizeof answer.status);
    answer.image.reset();
    answer.colour = -1;
    answer.hr = E_FAIL;
    char server[260];
    if (!FloorBranchServer(clsid, server, true) && !FloorStandardServer(clsid, server))
        return;

    char style[3];
    FloorButtonStyle(style);
    TaskMemory<wchar_t> wideProgId;
    if (FAILED(ProgIDFromCLSID(clsid, wideProgId.put())))
        return;
    char progId[260];
    WideCharToMultiByte(CP_ACP, 0, wideProgId.get(), -1, progId, sizeof progId, nullptr, nullptr);
    char styled[264];
    std::snprintf(styled, sizeof styled, "%s%s", progId, style);

    const ModuleHandle module(LoadLibraryA(server));
    if (!module)
        return;
    // The record's fields point into this buffer, so it has to live until the texts have been
    // copied into answer.
    char text[2048];
    const FloorRecord record = FloorFindRecord(module.get(), progId, text);
    char name[1024];
    if (LoadStringA(module.get(), 1, name, sizeof name - 1) > 0)
        FloorAttach(context.library.module, name);
    int red = 0;
    int green = 0;
    int blue = 0;
    // All three numbers must be read, or the colour stays -1. Red goes into the lowest byte, as in
    // a COLORREF: rgb(255,128,0) becomes 0x0080FF.
    if (std::sscanf(record.colour, "rgb(%d,%d,%d)", &red, &green, &blue) == 3)
        answer.colour = (blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF);
    lstrcpynA(answer.status, record.status, sizeof answer.status);
    lstrcpynA(answer.tooltip, record.tooltip, sizeof answer.tooltip);
    // The name with the style letters is tried first, and the plain ProgID only if that gives no
    // image. A missing image does not change hr; CheckInformation is what reports it.
    answer.image.reset(context.engineImage(module.get(), styled));
    if (!answer.image)
        answer.image.reset(context.engineImage(module.get(), progId));
    answer.hr = S_OK;
}

// Reports the first difference and returns an empty string when all is right. Both sides are
// judged by this one function, so library and floor have to meet the same expectations.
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

// What each scenario's runs leave for its checks, on both sides.

struct RunMacroState {
    std::string progId;
    // Converted once during setup, so that the floor's timing does not include the conversion.
    std::wstring wideProgId;
    std::string server;
    GUID clsid;
    unsigned classCount = 0;
    HRESULT hr = E_FAIL;
    // Starts at a value other than the 0 that the check demands, so a library that does not write
    // it is noticed.
    int cancelled = -1;
    char command[2048] = "";
    GUID answer = GUID_NULL;
    DWORD flags = 0;
    RunMacroAnswer floor;
};

std::string CheckRunMacro(const RunMacroState& state) {
    if (state.hr != S_OK)
        return "result " + Hex(static_cast<unsigned long>(state.hr));
    if (state.cancelled != 0)
        return "cancelled";
    if (state.progId != state.command)
        return Mismatch("command", state.command, state.progId);
    if (!IsEqualGUID(state.answer, state.clsid))
        return "CLSID " + BracedGuid(state.answer);
    if (state.flags != LargeFlags)
        return "flags " + Hex(state.flags);
    return "";
}

std::string CheckFloorRunMacro(const RunMacroState& state) {
    const RunMacroAnswer& a = state.floor;
    if (a.hr != S_OK || !IsEqualGUID(a.clsid, state.clsid) || a.flags != LargeFlags ||
        state.server != a.server)
        return "lookups or walk went wrong";
    // The right CLSID and flags could come from a walk that stopped early; the count proves that
    // the classes after the target were visited too.
    if (a.commands != state.classCount)
        return "walked " + std::to_string(a.commands) + " commands";
    return "";
}

// Command numbers start at 1, so the arrays have one extra element and index 0 stays unused. With
// kilobytes of text per command the object is large; InformationScenario creates it on the heap.
struct InformationState {
    HRESULT hr[CommandCount + 1] = {};
    char status[CommandCount + 1][1024] = {};
    char tooltip[CommandCount + 1][1024] = {};
    Image image[CommandCount + 1];
    LONG colour[CommandCount + 1] = {};
    InformationAnswer floor[CommandCount + 1];
    GUID clsid[CommandCount + 1] = {};
};

std::string CheckInformationOfAll(const InformationState& state) {
    for (unsigned n = 1; n <= CommandCount; ++n) {
        const std::string wrong =
            CheckInformation(n, state.hr[n], state.status[n], state.tooltip[n],
                             state.image[n].get(), state.colour[n]);
        if (!wrong.empty())
            return wrong;
    }
    return "";
}

std::string CheckFloorInformationOfAll(const InformationState& state) {
    for (unsigned n = 1; n <= CommandCount; ++n) {
        const InformationAnswer& a = state.floor[n];
        const std::string wrong =
            CheckInformation(n, a.hr, a.status, a.tooltip, a.image.get(), a.colour);
        if (!wrong.empty())
            return wrong;
    }
    return "";
}

// Outside the timing, so that no run pays for the last one's images; the
// engine double notes every image name asked for, and forgets them here.
void TidyInformation(InformationState& state, TarnholdDouble& engine) {
    for (unsigned n = 1; n <= CommandCount; ++n) {
        state.image[n].reset();
        state.floor[n].image.reset();
    }
    // The engine's answer is given again after the reset, so that the next round's lookups have an
    // application to find.
    const CLSID application = GuidFromText(test_application::Clsid);
    engine.Reset();
    engine.Answer(S_OK, &application);
}

struct ScanState {
    std::string name;
    unsigned position = 0;
    int found = -1;
    LONG statusId = 0;
    LONG tooltipId = 0;
    LONG colour = 0;
    char resourceFile[RecordFieldSize] = "";
    char statusText[RecordFieldSize] = "";
    char tooltipText[RecordFieldSize] = "";
    // The id of the matching string; 0 means none, as the ids searched begin at 1.
    UINT floorAt = 0;
};

void ScanWithLibrary(HMODULE scan, ScanState& state) {
    state.statusText[0] = state.tooltipText[0] = '\0';
    RecordFields fields{state.resourceFile, state.statusText, state.tooltipText};
    state.found = FindCommandRecord(scan, state.name.c_str(), fields);
    state.statusId = fields.statusId;
    state.tooltipId = fields.tooltipId;
    state.colour = fields.colour;
}

void ScanWithFloor(HMODULE scan, ScanState& state) {
    char text[RecordTextSize];
    state.floorAt = 0;
    for (UINT id = 1; LoadStringA(scan, id, text, RecordTextSize) > 0; ++id) {
        const size_t p = std::strcspn(text, ";,");
        // With no separator p is the string's length and this rewrites the terminator, so the
        // whole string is compared as a name.
        text[p] = '\0';
        if (lstrcmpiA(text, state.name.c_str()) == 0) {
            state.floorAt = id;
            break;
        }
    }
}

// A found of 0 stands for success here. The expected colour 0xFF is pure red, whose byte is the
// lowest in a COLORREF.
std::string CheckScan(const ScanState& state) {
    if (state.found != 0 || state.statusId != InlineStatusText ||
        state.tooltipId != InlineTooltipText || state.colour != 0xFF)
        return "record fields wrong";
    if (state.statusText != ScanStatus(state.position))
        return Mismatch("status", state.statusText, ScanStatus(state.position));
    return "";
}

// The arrays run in parallel: index i is one ProgID with its expected class and what each side
// answered.
struct BranchState {
    std::wstring progIds[BranchProgIdCount];
    GUID expected[BranchProgIdCount];
    GUID library[BranchProgIdCount];
    GUID floor[BranchProgIdCount];
    HRESULT hr[BranchProgIdCount];
};

std::string CheckBranch(const BranchState& state) {
    for (unsigned i = 0; i < BranchProgIdCount; ++i)
        if (state.hr[i] != S_OK || !IsEqualGUID(state.library[i], state.expected[i]))
            return Narrow(state.progIds[i]) + ": " + Hex(static_cast<unsigned long>(state.hr[i])) +
                   " " + BracedGuid(state.library[i]);
    return "";
}

std::string CheckFloorBranch(const BranchState& state) {
    for (unsigned i = 0; i < BranchProgIdCount; ++i)
        if (!IsEqualGUID(state.floor[i], state.expected[i]))
            return Narrow(state.progIds[i]) + ": " + BracedGuid(state.floor[i]);
    return "";
}

// One side of the cold load: a DLL loaded, its first call, its unload.
struct ColdLoad {
    std::string file;
    const char* function = "";  // what the host calls first: the default texts
    bool loaded = false;
    HRESULT hr = E_FAIL;
    char status[1024] = "";
    char tooltip[1024] = "";
};

void LoadAndAskTexts(ColdLoad& side) {
    // Wipes the last round's answers, so a load or call that fails now cannot pass the check on
    // old texts.
    side.hr = E_FAIL;
    side.status[0] = side.tooltip[0] = '\0';
    // The handle is released on return, which puts the unload inside the timing and lets the next
    // round load the DLL afresh.
    const ModuleHandle module(LoadLibraryA(side.file.c_str()));
    side.loaded = static_cast<bool>(module);
    if (!module)
        return;
    using Texts = HRESULT(__cdecl*)(int, char*, int, char*);
    // A missing export leaves hr at E_FAIL, and the check reports that.
    if (auto texts = reinterpret_cast<Texts>(
            reinterpret_cast<void*>(GetProcAddress(module.get(), side.function))))
        side.hr = texts(sizeof side.status, side.status, sizeof side.tooltip, side.tooltip);
}

std::string CheckColdLoad(const ColdLoad& side, const std::string& status,
                          const std::string& tooltip) {
    if (!side.loaded)
        return "does not load";
    // The run has already given up its own handle, so a module still found here is held by
    // something else and the next load would merely raise its reference count.
    if (GetModuleHandleA(side.file.c_str()))
        return "stays loaded: not a cold load";
    if (side.hr != S_OK)
        return "result " + Hex(static_cast<unsigned long>(side.hr));
    if (status != side.status)
        return Mismatch("status", side.status, status);
    if (tooltip != side.tooltip)
        return Mismatch("tooltip", side.tooltip, tooltip);
    return "";
}

}  // namespace

Scenario RunMacroScenario(Context& context, unsigned classCount, unsigned target) {
    auto state = std::make_shared<RunMacroState>();
    state->progId = LargeProgId(target);
    state->wideProgId = Wide(state->progId);
    // Any count other than LargeClassCount selects the smaller server. classCount must agree with
    // the file chosen, as the floor's check compares it with the commands walked.
    state->server =
        classCount == LargeClassCount ? context.fixture.classes2000 : context.fixture.classes200;
    state->clsid = LargeClass(target);
    state->classCount = classCount;
    HostLibrary& library = context.library;

    Scenario s;
    char name[80];
    std::snprintf(name, sizeof name, "GetRunMacro by ProgID, %u classes", classCount);
    s.name = name;
    s.floor =
        "ProgID and server lookups, LoadTypeLib, GetLibAttr, per type GetTypeInfo/"
        "GetTypeAttr, per class its ProgID lookup and member look-ups";
    // The library may take 5 percent longer than the floor: 2.10 ms against 2.00 ms just meets it.
    // Run copies the target into the result without acting on it.
    s.target = 1.05;
    s.library = [state, &library] {
        state->flags = 0;
        state->hr = library.GetRunMacro(nullptr, nullptr, state->progId.c_str(), &state->cancelled,
                                        state->command, &state->answer, &state->flags, nullptr,
                                        nullptr, QUENZEL_KIND_MACRO_COMMAND, 0);
    };
    s.floorRun = [state] { FloorRunMacro(state->wideProgId.c_str(), state->floor); };
    s.checkLibrary = [state] { return CheckRunMacro(*state); };
    s.checkFloor = [state] { return CheckFloorRunMacro(*state); };
    return s;
}

Scenario InformationScenario(Context& context) {
    auto state = std::make_shared<InformationState>();
    for (unsigned n = 1; n <= CommandCount; ++n)
        state->clsid[n] = CommandClass(n);
    Context* ctx = &context;

    Scenario s;
    s.name = "GetRunMacroInformation, 200 commands of one server";
    s.floor =
        "class and server lookups, control.dll, LoadLibraryA of the server, attaching "
        "string 1, LoadStringA scan to the record, styled then plain image, FreeLibrary";
    s.target = 1.05;
    // One timing covers the calls for all the commands, so the milliseconds are for the whole set
    // and not for a single call.
    s.library = [state, ctx] {
        for (unsigned n = 1; n <= CommandCount; ++n)
            state->hr[n] = ctx->library.GetRunMacroInformation(
                nullptr, &state->clsid[n], nullptr, nullptr, sizeof state->status[n],
                state->status[n], sizeof state->tooltip[n], state->tooltip[n],
                state->image[n].put(), &state->colour[n]);
    };
    s.floorRun = [state, ctx] {
        for (unsigned n = 1; n <= CommandCount; ++n)
            FloorInformation(*ctx, state->clsid[n], state->floor[n]);
    };
    s.checkLibrary = [state] { return CheckInformationOfAll(*state); };
    s.checkFloor = [state] { return CheckFloorInformationOfAll(*state); };
    // Runs after both checks of a round, which still need the images that it gives back.
    s.tidy = [state, ctx] { TidyInformation(*state, ctx->fixture.engine); };
    return s;
}

Scenario ScanScenario(Context&, HMODULE scan, unsigned position, int repeats) {
    auto state = std::make_shared<ScanState>();
    state->name = ScanName(position);
    state->position = position;

    Scenario s;
    char name[80];
    std::snprintf(name, sizeof name, "record scan, match at string %u", position);
    s.name = name;
    s.floor = "LoadStringA of every string up to the match, its name compared with lstrcmpiA";
    s.target = 1.05;
    // Both sides scan the same number of times within one timing, so the ratio is unaffected while
    // the milliseconds cover all the repeats. repeats must be at least 1; otherwise found stays -1
    // and floorAt 0, and both checks fail.
    s.library = [state, scan, repeats] {
        for (int i = 0; i < repeats; ++i)
            ScanWithLibrary(scan, *state);
    };
    s.floorRun = [state, scan, repeats] {
        for (int i = 0; i < repeats; ++i)
            ScanWithFloor(scan, *state);
    };
    s.checkLibrary = [state] { return CheckScan(*state); };
    s.checkFloor = [state]() -> std::string {
        return state->floorAt == state->position ? ""
                                                 : "found at " + std::to_string(state->floorAt);
    };
    return s;
}

Scenario BranchScenario(Context& context) {
    auto state = std::make_shared<BranchState>();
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
            state->hr[i] =
                library.QuenzelCLSIDFromProgID(state->progIds[i].c_str(), &state->library[i]);
    };
    // The result codes are not kept on this side; CheckFloorBranch judges the floor by the CLSIDs
    // alone.
    s.floorRun = [state] {
        for (unsigned i = 0; i < BranchProgIdCount; ++i)
            FloorClsidOfProgId(state->progIds[i].c_str(), &state->floor[i]);
    };
    s.checkLibrary = [state] { return CheckBranch(*state); };
    s.checkFloor = [state] { return CheckFloorBranch(*state); };
    return s;
}

Scenario ColdLoadScenario(Fixture& fixture, const std::string& defaultStatus,
                          const std::string& defaultTooltip) {
    struct State {
        ColdLoad library;
        ColdLoad floor;
        std::string status;
        std::string tooltip;
    };
    // Holds copies of the file names and expected texts, so these lambdas do not depend on the
    // fixture object. Both sides run through LoadAndAskTexts and differ in the DLL and the export
    // asked, while the texts they must return are the same.
    auto state = std::make_shared<State>();
    state->library.file = fixture.library;
    state->library.function = "GetDefaultStatusAndToolTip";
    state->floor.file = fixture.floorLibrary;
    state->floor.function = "FloorDefaultStatusAndToolTip";
    state->status = defaultStatus;
    state->tooltip = defaultTooltip;

    Scenario s;
    s.name = "cold load of quenzel.dll + first call";
    s.floor =
        "quenzel-floor.dll, the same file: LoadLibraryA, its entry registering the "
        "message and attaching quenzel.drx, LoadStringA of strings 1 and 17, FreeLibrary";
    s.target = 1.05;
    s.library = [state] { LoadAndAskTexts(state->library); };
    s.floorRun = [state] { LoadAndAskTexts(state->floor); };
    s.checkLibrary = [state] {
        return CheckColdLoad(state->library, state->status, state->tooltip);
    };
    s.checkFloor = [state] { return CheckColdLoad(state->floor, state->status, state->tooltip); };
    return s;
}

}  // namespace benchmark
