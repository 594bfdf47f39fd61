// quenzel-info: the macro inspector. A console host of quenzel.dll that shows
// what the library makes of a macro server: its classes, flags, texts,
// colour and button images, the ProgID/CLSID/file lookups, GetRunMacro and
// the self-registration. Run it with --help.
//
// The exports answer everything a host can ask. Only `inspect` uses the
// library's internal code (linked in statically) to list the whole catalog of
// a file, where GetRunMacro would show only the command picked.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CheckCommand.h"
#include "CommandCatalog.h"
#include "GUserText.h"
#include "Handles.h"
#include "Inspection.h"
#include "InfoOutput.h"
#include "QuenzelExports.def.h"
#include "ServerGuard.h"
#include "TarnholdDouble.h"
#include "quenzel.h"
#include "udisp.h"

using namespace quenzel;

namespace {

// PrintUsage documents these numbers, so the two must be kept in step. The Run functions hand one
// of them back to main, while the helper steps return -1 for "go on". That convention works
// because no status here is negative, and callers test for status >= 0.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr int ExitCancelled = 3;

// Begins the messages on standard error. The usage text and the hints that tell the user what to
// type go through Typed instead, which may yield another name.
const char* const Program = "quenzel-info";

// What the user typed to start this program: tools/quenzel.sh names itself
// through QUENZEL_INFO_COMMAND, so that hints name a command the user's shell runs.
std::string Typed() {
    // GetEnvironmentVariableA returns 0 for an unset variable, the length without the terminator
    // when the value fits, and the size needed when it does not. A value of 300 characters gives
    // 301, which is not below 256, so a name too long for the buffer falls back to Program just as
    // an unset one does.
    char typed[256] = {};
    const DWORD length = GetEnvironmentVariableA("QUENZEL_INFO_COMMAND", typed, sizeof typed);
    return length > 0 && length < sizeof typed ? typed : Program;
}

// --- command line -----------------------------------------------------------

struct Options {
    // Empty when no command was typed, which main treats like "exports". The first word that is
    // not an option lands here and the later ones in operands, whose number RunInspect,
    // RunRegister, RunDir and the others that take a reference check for themselves.
    std::string command;
    std::vector<std::string> operands;
    bool json = false;
    bool help = false;
    std::string app;
    // All three kinds is the default for inspect. GetRunMacro is to be asked for commands alone by
    // default, so RunRun looks at kindsGiven before it uses this mask: the mask by itself cannot
    // tell the default from a user who typed all three.
    DWORD kinds = QUENZEL_KIND_MACRO_COMMAND | QUENZEL_KIND_ADD_IN | QUENZEL_KIND_STARTUP_DLL;
    bool kindsGiven = false;
    bool noRegister = false;
    bool dialogs = false;
    bool trace = false;
    bool noNotes = false;
    std::string saveImages;
    // Kept as typed and checked by ChooseStyles, so a wrong style name is a usage error of info;
    // the command line parser accepts it.
    std::string buttons;
};

// FindCommand compares name, the general help lists usage, and the help of a single command shows
// usage followed by text.
struct CommandHelp {
    const char* name;
    const char* usage;
    const char* text;
};

// main accepts a command when it stands in this table and then picks the function with its own
// chain of comparisons. A new command needs both places: an entry here without a branch there
// would end with ExitFailure and no result printed.
const CommandHelp Commands[] = {
    {"inspect", "inspect FILE|PROGID|{CLSID} [--kinds command,addin,startup] [--no-register]",
     "Lists every class the library's inspection finds in a macro server file (or\n"
     "the file registered for a ProgID or CLSID):\n"
     "ProgID, CLSID, kinds, the command flags in hex and by name, and whether the\n"
     "type library or the probe object answered. With nothing found it says why.\n"
     "--kinds      the kinds to look for (default: all three)\n"
     "--no-register  do not let the inspection run the server's self-registration;\n"
     "             unregistered classes are then listed without a ProgID"},
    {"info", "info REFERENCE [--save-images DIR] [--buttons SM|SC|LM|LC|all] [--dialogs]",
     "Shows what GetMoreMacroInformation returns for a ProgID, {CLSID} or server\n"
     "file: status text, tooltip, help context and file, resource file, colour,\n"
     "the source flags and the button image's size.\n"
     "--save-images DIR  writes each image as DIR\\<reference>-<style>.bmp\n"
     "--buttons    the button style to ask for: S/L small or large, M/C monochrome\n"
     "             or colour, or all four (needs bin\\control-variants\\both, the\n"
     "             project's control.dll stand-in). Default: what control.dll says."},
    {"resolve", "resolve TEXT [--dialogs]",
     "ProgID, CLSID and server file of a ProgID, {CLSID} or file name through\n"
     "QuenzelCLSIDFromProgID, QuenzelCLSIDFromFileName and GetFileNameGivenProgID,\n"
     "naming the application branch or the standard registration as the source.\n"
     "--dialogs    on a file whose inspection fails or that holds several commands,\n"
     "             let the library show its warning or list dialog (as in a host);\n"
     "             without it the inspector says so and stops"},
    {"run", "run [REFERENCE] [--kinds command,addin,startup] [--dialogs]",
     "What GetRunMacro returns: result, command text, CLSID, flags, tail and\n"
     "whether the user cancelled. Without a reference the open-file dialog opens,\n"
     "as in the host. Exit status 3 when the user cancelled.\n"
     "--kinds      the KindMask to pass (default: command)\n"
     "--dialogs    as for resolve"},
    {"register", "register FILE",
     "RegisteredExecutable on a server file: registered or pending, the result\n"
     "with the system's text, and why nothing was registered when that is so."},
    {"dir", "dir APPLICATION",
     "GetMacroDirectory for an application CLSID or ProgID: the user's macro folder\n"
     "and the registry key it comes from."},
    {"check", "check FILE|PROGID",
     "Runs the library's rules on a macro server file (or the file registered for\n"
     "a ProgID or CLSID) and lists, per class and command, each way it misses the\n"
     "host's conventions, with the fix. Exit status 1 when anything is found."},
    {"exports", "exports",
     "The library's nine exports by name and ordinal, its default texts and the\n"
     "host application the engine names: what the program shows without a command."},
};

// The commands are drawn from the table, so a new entry appears by itself. The options and exit
// statuses are plain text and have to be kept in step with ParseOptions and the Exit constants by
// hand.
void PrintUsage(FILE* out) {
    const std::string typed = Typed();
    fprintf(out,
            "usage: %s [--json] [--app PROGID] [--trace] [--no-notes] COMMAND [ARGUMENTS]\n"
            "       %s COMMAND --help\n\n"
            "The macro inspector: shows what quenzel.dll, beside this program, makes of a\n"
            "macro server. Without a command it lists the library's exports.\n\ncommands:\n",
            typed.c_str(), typed.c_str());
    for (const auto& command : Commands)
        fprintf(out, "  %s\n", command.usage);
    fprintf(out,
            "\noptions:\n"
            "  --json         print one JSON object (keys: docs/macros.md) instead of text\n"
            "  --app PROGID   name the host application (a ProgID or {CLSID}) through the\n"
            "                 engine stand-in tarnhold.dll beside this program, so lookups\n"
            "                 consult that application's registry branch first\n"
            "  --trace        set QUENZEL_TRACE=1 and show the library's trace lines (the\n"
            "                 failures of the inspection and the dispatch calls) on\n"
            "                 standard error\n"
            "  --no-notes     leave out the notes on standard error (which engine names\n"
            "                 no host application)\n"
            "  --help         this text; COMMAND --help for one command\n\n"
            "Exit status: 0 done, 1 the library or the system reported a failure,\n"
            "2 usage error, 3 the user cancelled (run).\n");
}

// The match is exact, upper and lower case included. The pointer leads into the static table and
// so stays valid for the whole run; null means an unknown word, which main turns into a usage
// error.
const CommandHelp* FindCommand(const std::string& name) {
    for (const auto& command : Commands)
        if (name == command.name)
            return &command;
    return nullptr;
}

// Writes plain text even with --json and does not go through Finish, so a usage error leaves no
// JSON object on standard output. It returns the status so that a caller can complain and leave in
// one statement.
int UsageError(const std::string& message) {
    fprintf(stderr, "%s: %s\n(%s --help shows the commands)\n", Program, message.c_str(),
            Typed().c_str());
    return ExitUsage;
}

bool ParseKinds(const std::string& text, DWORD& kinds) {
    // Cleared first, so the list replaces the default mask instead of adding to it. On false the
    // mask may be half filled; ParseOptions ends there with a usage error, so it is not used.
    kinds = 0;
    size_t start = 0;
    // For "command,addin" the comma at 7 cuts out "command", start moves to 8, and the rest is
    // read as "addin" and ends the loop. The test is <= and not <, so that "command," gets one
    // more turn with start at 8, finds an empty word and is refused. An empty text is refused the
    // same way.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string kind = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                              : comma - start);
        if (kind == "command")
            kinds |= QUENZEL_KIND_MACRO_COMMAND;
        else if (kind == "addin")
            kinds |= QUENZEL_KIND_ADD_IN;
        else if (kind == "startup")
            kinds |= QUENZEL_KIND_STARTUP_DLL;
        else
            return false;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return kinds != 0;
}

// Returns -1 when the options are usable, else the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // The lambda holds i by reference, so taking a value also moves the loop past it and the
        // next turn does not read it as a word. At the last argument it returns false and changes
        // nothing. The next argument is taken whatever it looks like: in "--app --json" the
        // application becomes "--json".
        auto value = [&](const char* name, std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            (void)name;
            return true;
        };
        if (argument == "--json") {
            options.json = true;
        } else if (argument == "--help" || argument == "-h" || argument == "/?") {
            options.help = true;
        } else if (argument == "--app") {
            if (!value("--app", options.app))
                return UsageError("--app needs an application ProgID or {CLSID}");
        } else if (argument == "--kinds") {
            std::string kinds;
            if (!value("--kinds", kinds) || !ParseKinds(kinds, options.kinds))
                return UsageError("--kinds needs a list of command, addin, startup (e.g. command,addin)");
            options.kindsGiven = true;
        } else if (argument == "--no-register") {
            options.noRegister = true;
        } else if (argument == "--dialogs") {
            options.dialogs = true;
        } else if (argument == "--trace") {
            options.trace = true;
        } else if (argument == "--no-notes") {
            options.noNotes = true;
        } else if (argument == "--save-images") {
            if (!value("--save-images", options.saveImages))
                return UsageError("--save-images needs a folder");
        } else if (argument == "--buttons") {
            if (!value("--buttons", options.buttons))
                return UsageError("--buttons needs SM, SC, LM, LC or all");
        } else if (argument.size() > 1 && argument[0] == '-' && argument[1] == '-') {
            // Two leading dashes are what makes an unknown option. A word such as "-x" passes on
            // to the branches below and becomes the command or an operand.
            return UsageError("unknown option " + argument);
        } else if (options.command.empty()) {
            options.command = argument;
        } else {
            options.operands.push_back(argument);
        }
    }
    // Done after the loop, when the word behind "help" is known. "help inspect" arrives as the
    // command "help" with one operand and leaves as the command "inspect" with help set, the same
    // as "inspect --help". A bare "help" leaves the command empty, for which main prints the
    // general text.
    if (options.command == "help") {
        options.help = true;
        options.command = options.operands.empty() ? "" : options.operands[0];
        options.operands.clear();
    }
    return -1;
}

// --- paths ------------------------------------------------------------------

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    // The cut is made behind the last backslash, so "C:\bin\quenzel-info.exe" gives "C:\bin\".
    // LoadQuenzel and StyleChoice append their names directly and rely on that trailing backslash.
    char* slash = strrchr(path, '\\');
    if (slash)
        slash[1] = '\0';
    return path;
}

// A Unix path (under Wine) becomes its DOS form; anything else its full path.
std::string WindowsPath(const std::string& text) {
    std::string path = text;
    if (!text.empty() && text[0] == '/') {
        using UnixToDos = WCHAR*(CDECL*)(const char*);
        // Wine's kernel32 has this entry and the one of Windows does not. Without it the typed
        // text goes on unchanged to GetFullPathNameA. The returned name is a heap block that
        // HeapBlock frees, so it is copied into path while the block lives.
        auto convert = reinterpret_cast<UnixToDos>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
        if (convert) {
            HeapBlock dos(convert(text.c_str()));  // allocated on the process heap
            if (dos)
                path = WideToAnsi(static_cast<const WCHAR*>(dos.get()));
        }
    }
    char full[MAX_PATH * 2] = {};
    // Returns 0 on failure and the size needed when the buffer is too small. In both cases the
    // name is handed back unresolved instead of empty or cut short. A relative name is completed
    // from the current directory, not from the program's folder.
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return length && length < sizeof full ? std::string(full) : path;
}

bool FileExists(const std::string& path) {
    // A folder counts as missing, so CheckServerFile and RunRegister report "no such file" for an
    // operand that names one.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// --- the library and the engine ----------------------------------------------

struct Library {
    // The function pointers below lead into this module and may be called only while it is loaded.
    // main keeps the Library in scope until the command has finished.
    ModuleHandle module;
    std::string path;
    // The exports, named as the DLL names them.
#define QUENZEL_INFO_POINTER(name, ordinal, type) type name = nullptr;
    // The export list is expanded three times: here into fields that start as null, in ExportNames
    // into texts, and in LoadQuenzel into the lookups. An addition to the list reaches all three
    // by itself, but the count of nine in RunSummary must then be changed as well.
    QUENZEL_EXPORT_LIST(QUENZEL_INFO_POINTER)
#undef QUENZEL_INFO_POINTER
};

// By ordinal: element ordinal - 1.
const char* const ExportNames[] = {
#define QUENZEL_EXPORT_NAME(name, ordinal, type) #name,
    QUENZEL_EXPORT_LIST(QUENZEL_EXPORT_NAME)
#undef QUENZEL_EXPORT_NAME
};

// The field passed in decides the type, so the cast follows the type given in the export list. A
// name the DLL lacks leaves null and is no error here: LoadQuenzel still succeeds, and RunSummary
// can then show which exports are missing.
template <class Function>
void Bind(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool LoadQuenzel(Library& library, std::string& error) {
    const std::string folder = ProgramFolder();
    library.path = folder + "quenzel.dll";
    // A full path keeps the DLL search order out of it, so the library examined is the one beside
    // this program and not another copy on the path.
    library.module.reset(LoadLibraryA(library.path.c_str()));
    if (!library.module) {
        // Fetched before anything else, because building the message and FileExists make system
        // calls that can replace it. ERROR_DLL_INIT_FAILED means the DLL was found but its entry
        // point refused to load, which is why the text file is looked for in that case and the DLL
        // itself in the others.
        const DWORD e = GetLastError();
        error = "cannot load " + library.path + ": " + DescribeResult(HRESULT_FROM_WIN32(e));
        if (e == ERROR_DLL_INIT_FAILED && !FileExists(folder + "quenzel.drx"))
            error += "\n  quenzel.drx is not beside it: the library attaches its texts at load "
                     "and refuses to load without them (docs/hosts.md)";
        else if (!FileExists(library.path))
            error += "\n  quenzel-info runs beside the library: build it (tools/quenzel.sh run)";
        return false;
    }
    HMODULE m = library.module.get();
#define QUENZEL_INFO_BIND(name, ordinal, type) Bind(m, #name, library.name);
    QUENZEL_EXPORT_LIST(QUENZEL_INFO_BIND)
#undef QUENZEL_INFO_BIND
    return true;
}

// The host application as tarnhold.dll names it. The engine stays loaded for
// the whole run, so the stand-in keeps the answer --app gives it.
struct Engine {
    ModuleHandle module;
    // Set when the module exports TarnholdDoubleAnswer. --app depends on it, as that export is the
    // way to give the engine an answer.
    bool standIn = false;
    // True when the engine gave a CLSID and that CLSID has a ProgID. application can hold a CLSID
    // while this is false, so the code that shows or passes on the application tests this flag and
    // not the CLSID.
    bool named = false;
    CLSID application = GUID_NULL;
    std::string progId;
    std::string namedBy;
};

// Empty stands for "no ProgID" whatever the reason for the failure was. The text comes from COM's
// task allocator, and TaskMemory frees it after the copy is made.
std::string ProgIdOf(const CLSID& clsid) {
    TaskMemory<OLECHAR> progId;
    if (FAILED(ProgIDFromCLSID(clsid, progId.put())))
        return "";
    return WideToAnsi(progId.get());
}

// Returns -1 when the engine is ready, else the exit status.
int SetUpEngine(const Options& options, Engine& engine) {
    // Loaded by bare name, so the system's search order finds it. A missing engine is no error:
    // module stays empty, the application stays unnamed and the commands still run.
    engine.module.reset(LoadLibraryA("tarnhold.dll"));
    if (engine.module)
        engine.standIn = GetProcAddress(engine.module.get(), "TarnholdDoubleAnswer") != nullptr;
    if (!options.app.empty()) {
        if (!engine.module || !engine.standIn) {
            fprintf(stderr,
                    "%s: --app needs the project's engine stand-in tarnhold.dll beside %s; %s\n",
                    Program, Program,
                    engine.module ? "this tarnhold.dll is a real engine, which names its "
                                    "application itself"
                                  : "there is no tarnhold.dll here (tools/quenzel.sh run builds it)");
            return ExitUsage;
        }
        CLSID application = GUID_NULL;
        const std::wstring text = AnsiToWide(options.app);
        HRESULT hr = CLSIDFromString(text.c_str(), &application);
        if (FAILED(hr))
            hr = CLSIDFromProgID(text.c_str(), &application);
        if (FAILED(hr)) {
            fprintf(stderr,
                    "%s: --app %s: %s\n  the application's ProgID must be registered "
                    "(HKCR\\%s\\CLSID and HKCR\\CLSID\\{...}\\ProgID)\n",
                    Program, options.app.c_str(), DescribeResult(hr).c_str(), options.app.c_str());
            return ExitFailure;
        }
        // The CLSID alone is not enough: BranchKey is built from the ProgID. Without one,
        // engine.named would stay false below and the option would have no effect, so it is
        // refused with the reason instead.
        if (ProgIdOf(application).empty()) {
            fprintf(stderr,
                    "%s: --app %s: HKCR\\CLSID\\%s\\ProgID is missing; the application branch "
                    "is named by the application's ProgID\n",
                    Program, options.app.c_str(), BracedGuid(application).c_str());
            return ExitFailure;
        }
        auto answer = reinterpret_cast<TarnholdDoubleAnswerFunction>(
            reinterpret_cast<void*>(GetProcAddress(engine.module.get(), "TarnholdDoubleAnswer")));
        answer(S_OK, &application);
        engine.namedBy = "--app";
    }
    if (engine.module) {
        using AppClsidFunction = HRESULT(__cdecl*)(CLSID*);
        auto query = reinterpret_cast<AppClsidFunction>(
            reinterpret_cast<void*>(GetProcAddress(engine.module.get(), "JGetAppCLSID")));
        // Starts as null so that an engine which reports success without writing a CLSID counts as
        // naming no application.
        CLSID application = GUID_NULL;
        if (query && SUCCEEDED(query(&application)) && !IsEqualGUID(application, GUID_NULL)) {
            engine.application = application;
            engine.progId = ProgIdOf(application);
            engine.named = !engine.progId.empty();
            // A text already there is "--app", set above when the user chose the application; that
            // origin is kept.
            if (engine.namedBy.empty())
                engine.namedBy = "tarnhold.dll";
        }
    }
    return -1;
}

void NoteApplication(const Engine& engine) {
    if (engine.named)
        return;
    const char* why = !engine.module ? "there is no tarnhold.dll beside quenzel-info.exe"
                                     : "tarnhold.dll names none";
    fprintf(stderr,
            "%s: note: no host application is named (%s): lookups use the standard "
            "registration only%s\n",
            Program, why, engine.standIn ? "; --app PROGID names one" : "");
}

// Has no root key in it: KeyExists takes the root as a separate argument, and ApplicationJson
// writes its name in front. Use it when engine.named is true; with an empty ProgID the path would
// end in a backslash and name the parent key.
std::string BranchKey(const Engine& engine) {
    return "Software\\Veldastrom\\Applications\\" + engine.progId;
}

Json ApplicationJson(const Engine& engine) {
    // Stays an empty object without an application. AddApplication checks first and writes null in
    // that case, so readers of the JSON see either null or the full set of members.
    Json application;
    if (engine.named)
        application.Text("progId", engine.progId)
            .Text("clsid", BracedGuid(engine.application))
            .Text("namedBy", engine.namedBy)
            .Text("branch", "HKEY_LOCAL_MACHINE\\" + BranchKey(engine));
    return application;
}

void AddApplication(Json& out, const Engine& engine) {
    if (engine.named)
        out.Object("application", ApplicationJson(engine));
    else
        out.Null("application");
}

void PrintApplication(const Engine& engine) {
    if (engine.named)
        Line("application", engine.progId + " " + BracedGuid(engine.application) + " (named by " +
                                engine.namedBy + ")");
}

// An error: on standard error as text, or as the "error" member of the JSON.
struct Failure {
    // S_OK here means that the call succeeded and the inspector itself found the outcome wanting,
    // as with a reference that names nothing. Finish then leaves the result's text out of the
    // message on standard error.
    HRESULT hr = S_OK;
    std::string what;
    std::string hint;
};

int Finish(const Options& options, Json& out, const Failure* failure, int status) {
    if (options.json) {
        // The JSON object is printed here in one piece, so a command has to fill out completely
        // before it calls Finish, and call it once. ok needs both conditions: a cancelled run has
        // no failure but status 3, and so reads "ok" false with "error" null.
        out.Bool("ok", failure == nullptr && status == ExitOk);
        if (failure) {
            Json error;
            error.Text("what", failure->what)
                .Text("hresult", HexResult(failure->hr))
                .Text("name", ResultName(failure->hr))
                .Text("message", SystemText(failure->hr))
                .Text("hint", failure->hint);
            out.Object("error", error);
        } else {
            out.Null("error");
        }
        printf("%s\n", out.Str().c_str());
    } else if (failure) {
        if (failure->hr == S_OK)
            fprintf(stderr, "%s: %s: %s\n", Program, options.command.c_str(), failure->what.c_str());
        else
            fprintf(stderr, "%s: %s: %s: %s\n", Program, options.command.c_str(),
                    failure->what.c_str(), DescribeResult(failure->hr).c_str());
        if (!failure->hint.empty())
            fprintf(stderr, "  %s\n", failure->hint.c_str());
    }
    // Pushes the results out before main writes its note on standard error, which keeps the two in
    // order when both go to the same place.
    fflush(stdout);
    return status;
}

int Fail(const Options& options, Json& out, HRESULT hr, const std::string& what,
         const std::string& hint = "") {
    // The status is 1 even when hr is S_OK, so a script sees the failure although no call reported
    // one.
    Failure failure{hr, what, hint};
    return Finish(options, out, &failure, ExitFailure);
}

// --- type libraries, as the inspection sees them ------------------------------

// Wine's loader breaks into the debugger on a damaged library; under the guard
// that is a failure like any other. A name of MAX_PATH characters or more is
// never handed to it.
HRESULT LoadTypeLibGuarded(const std::wstring& name, ComPtr<ITypeLib>& library, bool& faulted) {
    faulted = false;
    if (name.size() >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // The guarded body works on this struct of plain values, so nothing in it needs destroying
    // when a fault cuts the call short. The result starts as a failure, and the pointer goes to
    // the ComPtr after the guard has reported a completed call; from then on the ComPtr owns the
    // reference.
    struct {
        const wchar_t* name;
        ITypeLib* library = nullptr;
        HRESULT hr = TYPE_E_CANTLOADLIBRARY;
    } load{name.c_str()};
    // REGKIND_NONE loads the library without registering it, so looking at a file leaves the type
    // library entries in the registry alone.
    auto body = [&load] { load.hr = LoadTypeLibEx(load.name, REGKIND_NONE, &load.library); };
    if (!RunGuarded(body)) {
        faulted = true;
        return TYPE_E_CANTLOADLIBRARY;
    }
    *library.put() = load.library;
    return load.hr;
}

std::wstring CompanionName(const std::wstring& file) {
    // A separator forgets the dots before it, so a dot in a folder name is not taken for an
    // extension. "C:\a.b\srv.dll" gives "C:\a.b\srv.tlb", while "C:\a.b\srv" gives an empty name,
    // which FindSource reads as "no companion to look for".
    size_t dot = std::wstring::npos;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == L'\\' || file[i] == L'/')
            dot = std::wstring::npos;
        else if (file[i] == L'.')
            dot = i;
    }
    return dot == std::wstring::npos ? L"" : file.substr(0, dot) + L".tlb";
}

bool IsExecutableName(const std::wstring& file) {
    // Works on a copy in capitals, so the case of the name does not matter. The text may stand
    // anywhere behind the first character, not just at the end: "C:\srv.exe.old" counts as well.
    std::wstring upper = file;
    CharUpperW(&upper[0]);
    return upper.find(L".EXE") != std::wstring::npos && upper.find(L".EXE") > 0;
}

struct SourceReport {
    std::string source;   // "typeLibrary", "typeLibraryBeside", "probeObject" or ""
    std::string text;     // for people
    std::string typeLibrary;  // the file whose library was read
    std::string reason;   // why nothing can be found, when the library knows it
    // Filled for the two type library sources and left empty for the probe object, so it has to be
    // tested before EmptyReason is given it.
    ComPtr<ITypeLib> library;
};

SourceReport FindSource(const std::wstring& file) {
    // Tries the sources in order: the file's own type library, then the probe object together with
    // the library beside the file. The first one found fills source and text; when none is found
    // source stays empty and reason says why.
    SourceReport report;
    bool faulted = false;
    ComPtr<ITypeLib> own;
    if (SUCCEEDED(LoadTypeLibGuarded(file, own, faulted))) {
        report.source = "typeLibrary";
        report.text = "type library in the file";
        report.typeLibrary = WideToAnsi(file.c_str());
        report.library = std::move(own);
        return report;
    }
    // Saved because the next load writes faulted again. The reason chosen further down has to tell
    // damage in the file itself from damage in the library beside it.
    const bool ownDamaged = faulted;
    const std::wstring companion = CompanionName(file);
    bool probe = false;
    // Names with .EXE are not probed. For the others the only question is whether the object can
    // be opened, so it is told to unload at once, while the ComPtr still holds it; the reference
    // is released at the end of the block.
    if (!IsExecutableName(file)) {
        ComPtr<IDispatch> object = OpenProbeObject(file.c_str());
        if (object) {
            probe = true;
            InvokeByName(object.get(), L"UnLoad", DISPATCH_METHOD, nullptr, 0, nullptr);
        }
    }
    ComPtr<ITypeLib> beside;
    // An empty companion name ends the test before the load, and then faulted still speaks of the
    // file itself. The branches below therefore look at ownDamaged and the empty name before they
    // consult faulted.
    if (companion.empty() || FAILED(LoadTypeLibGuarded(companion, beside, faulted))) {
        if (ownDamaged)
            report.reason = "the file's type library cannot be loaded (damaged or cut short)";
        else if (companion.empty())
            report.reason = "no type library in the file, and its name has no extension to "
                            "find one beside it";
        else if (faulted)
            report.reason = "no type library in the file; " + WideToAnsi(companion.c_str()) +
                            " beside it cannot be loaded (damaged or cut short)";
        else
            report.reason = "no type library: none in the file, none beside it as " +
                            WideToAnsi(companion.c_str());
        return report;
    }
    // Comes after the companion has loaded: without a companion that loads, the function has
    // already returned with a reason, even if the probe object could be opened. When both are
    // there the probe object is reported and the loaded companion is released unused.
    if (probe) {
        report.source = "probeObject";
        report.text = "probe object GetTypes.RARIRezaz (" + WideToAnsi(companion.c_str()) +
                      " is beside the file, not read)";
        return report;
    }
    report.source = "typeLibraryBeside";
    report.text = "type library beside the file";
    report.typeLibrary = WideToAnsi(companion.c_str());
    report.library = std::move(beside);
    return report;
}

// Why a library that loads yields nothing.
std::string EmptyReason(ITypeLib* library, DWORD kinds) {
    LibraryAttributes attr(library);
    if (SUCCEEDED(library->GetLibAttr(attr.put()))) {
        // Either flag on the library as a whole explains the empty list by itself, so the classes
        // are not counted. If the attributes cannot be read, the count below has to serve as the
        // explanation.
        const WORD flags = attr->wLibFlags;
        if (flags & LIBFLAG_FRESTRICTED)
            return "the type library is flagged restricted: the library lists nothing from it";
        if (flags & LIBFLAG_FHIDDEN)
            return "the type library is flagged hidden: the library lists nothing from it";
    }
    // Type infos that cannot be read are passed over, so both numbers speak of the readable ones.
    // Every coclass adds to classes; candidates grows as well for a control, or for a class that
    // is creatable and not hidden. A class both creatable and hidden is thus counted once, unless
    // it is a control.
    int classes = 0, candidates = 0;
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        ComPtr<ITypeInfo> info;
        if (FAILED(library->GetTypeInfo(i, info.put())))
            continue;
        TypeAttributes type(info.get());
        if (FAILED(info->GetTypeAttr(type.put())))
            continue;
        if (type->typekind == TKIND_COCLASS) {
            ++classes;
            const WORD flags = type->wTypeFlags;
            if ((flags & TYPEFLAG_FCONTROL) ||
                ((flags & TYPEFLAG_FCANCREATE) && !(flags & TYPEFLAG_FHIDDEN)))
                ++candidates;
        }
    }
    // Names the members for the kinds asked for and leaves out the rest, so that with --kinds
    // addin the user reads what an add-in lacks and nothing about commands.
    std::vector<std::string> wanted;
    if (kinds & QUENZEL_KIND_MACRO_COMMAND)
        wanted.push_back("a command needs \"Command_Initialize\" or \"CommandInitialize\"");
    if (kinds & QUENZEL_KIND_ADD_IN)
        wanted.push_back("an add-in \"name\", \"description\", \"IsInstalled\", \"Install\", \"UnInstall\"");
    if (kinds & QUENZEL_KIND_STARTUP_DLL)
        wanted.push_back("a start-up DLL \"LoadDefaultToolbars\", \"Install\", \"UnInstall\"");
    char text[200];
    snprintf(text, sizeof text, "the type library has %d classes, %d of them creatable and visible "
             "(or controls); none has the members of the kinds asked for (", classes, candidates);
    return text + Join(wanted, "; ") + ")";
}

// --- inspect ---------------------------------------------------------------

struct CatalogEntry {
    std::string progId;
    GUID clsid;
    DWORD flags;
    // Left empty by Inspect, since the catalog does not say which kind matched. InspectServerFile
    // fills it in afterwards.
    std::vector<std::string> kinds;
};

HRESULT Inspect(const std::wstring& file, DWORD kinds, bool allowRegister, int& pending,
                std::vector<CatalogEntry>& entries) {
    CommandCatalog catalog;
    pending = 0;
    HRESULT hr;
    // Turns the library's out-of-memory exception into a result, so that callers have hr alone to
    // test. What the catalog held by then is still copied below.
    try {
        hr = InspectMacroServer(file.c_str(), catalog.progIds, &pending, catalog.flags,
                                catalog.classIds,
                                allowRegister ? Registration::Allowed : Registration::NotAllowed,
                                kinds);
    } catch (const GMemoryException&) {
        hr = E_OUTOFMEMORY;
    }
    // Three lists run side by side: the first element of each describes one class, the second of
    // each the next. The walk ends with the shortest list, so an inspection that stopped between
    // two insertions cannot lead it past an end. The entries are appended, so the caller passes in
    // an empty vector.
    auto progId = catalog.progIds.Head();
    auto flags = catalog.flags.Head();
    auto clsid = catalog.classIds.Head();
    for (; progId && flags && clsid; progId = progId->next, flags = flags->next, clsid = clsid->next)
        entries.push_back({progId->value.text, clsid->value, flags->value, {}});
    return hr;
}

std::string KindsText(DWORD kinds) {
    // The words are the ones ParseKinds accepts, in a fixed order: a user who typed
    // "addin,command" reads "command,addin".
    std::vector<std::string> names;
    if (kinds & QUENZEL_KIND_MACRO_COMMAND)
        names.push_back("command");
    if (kinds & QUENZEL_KIND_ADD_IN)
        names.push_back("addin");
    if (kinds & QUENZEL_KIND_STARTUP_DLL)
        names.push_back("startup");
    return Join(names, ",");
}

// What inspect found out about one server file.
struct Inspection {
    std::string path;       // the server file, as Windows names it
    std::string className;  // the ProgID or {CLSID} it was found by, if any
    HRESULT hr = S_OK;
    int pending = 0;
    std::vector<CatalogEntry> entries;
    SourceReport source;
    std::string reason;  // why no class is listed, when that is known
};

// The server file the operand names: the file itself, or the server
// registered for a ProgID or {CLSID}. Returns -1 to go on, else the exit status.
int FindServerFile(const Options& options, const Library& library, Json& out,
                   Inspection& inspection) {
    const std::string& operand = options.operands[0];
    // A file wins over a class of the same name, and a text with a separator is a path and is not
    // looked up as a class. "Srv.Cmd" first becomes a full path in the current folder; if no such
    // file is there, the text as typed is tried as a CLSID and then as a ProgID.
    inspection.path = WindowsPath(operand);
    if (FileExists(inspection.path) || operand.find_first_of("\\/") != std::string::npos)
        return -1;
    const std::wstring wide = AnsiToWide(operand);
    CLSID clsid;
    // A text that is no class either goes on with -1 and a path that does not exist.
    // CheckServerFile then reports it, as it can say both that there is no such file and that no
    // class has that name.
    if (FAILED(CLSIDFromString(wide.c_str(), &clsid)) &&
        FAILED(library.QuenzelCLSIDFromProgID(wide.c_str(), &clsid)))
        return -1;
    inspection.className = operand;
    out.Text("class", inspection.className);
    char server[260] = {};
    const HRESULT hr = library.GetFileNameGivenProgID(operand.c_str(), server);
    if (FAILED(hr))
        return Fail(options, out, hr, "no server file is registered for " + operand,
                    "CLSID\\{...}\\InprocServer32 or LocalServer32 names it");
    // A registered command may be quoted because of spaces. "C:\my srv\s.exe" in quotes loses its
    // first and last character here, since the quotes are not part of a file name. A text quoted
    // at one end alone is left as it is.
    std::string registered = server;
    if (registered.size() >= 2 && registered.front() == '"' && registered.back() == '"')
        registered = registered.substr(1, registered.size() - 2);
    inspection.path = WindowsPath(registered);
    return -1;
}

// A file that is not there, or whose name is too long to be a server file.
// Returns -1 to go on, else the exit status.
int CheckServerFile(const Options& options, Json& out, const Inspection& inspection) {
    const std::string& operand = options.operands[0];
    const std::string& path = inspection.path;
    if (!FileExists(path)) {
        // The addition tells the user which lookup went wrong: a class whose registered server is
        // gone, or a plain word that is neither a file nor a class. A path with a separator gets
        // no addition.
        std::string what = "no such file " + path;
        if (!inspection.className.empty())
            what += " (the server of " + inspection.className + ")";
        else if (operand.find_first_of("\\/") == std::string::npos)
            what += ", and " + operand + " is no registered ProgID or {CLSID}";
        return Fail(options, out, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), what);
    }
    // Counted in wide characters, the form in which the name goes to the inspection. The limit of
    // MAX_PATH includes the terminator, so 259 characters pass and 260 do not.
    const size_t length = AnsiToWide(path).size();
    if (length >= MAX_PATH)
        return Fail(options, out, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE),
                    path + " is " + std::to_string(length) + " characters long",
                    "a name of 260 characters or more is never a server file");
    return -1;
}

// The catalog of the file, each class with the kinds it matched, and where
// its classes came from.
void InspectServerFile(const Options& options, Inspection& inspection) {
    const std::wstring file = AnsiToWide(inspection.path);
    std::vector<CatalogEntry>& entries = inspection.entries;
    // The one pass that may register the server, if the user allows it. Its result, pending state
    // and entries are what is reported; the passes below merely add to these entries.
    inspection.hr = Inspect(file, options.kinds, !options.noRegister, inspection.pending, entries);
    // Which kinds each class matched: the catalog does not say, so each kind
    // asked for is inspected once more on its own, without registering.
    for (DWORD kind : {QUENZEL_KIND_MACRO_COMMAND, QUENZEL_KIND_ADD_IN, QUENZEL_KIND_STARTUP_DLL}) {
        // With no entries there is nothing to label, so the file is not inspected again. The extra
        // passes have their own results ignored: one that fails leaves its kind out of the
        // entries' lists.
        if (!(options.kinds & kind) || entries.empty())
            continue;
        int ignored = 0;
        std::vector<CatalogEntry> matched;
        Inspect(file, kind, false, ignored, matched);
        // Matched by CLSID, because the ProgID may be empty for a class that is not registered. A
        // class that serves as two kinds is found in two passes and gets both words.
        for (auto& entry : entries)
            for (const auto& other : matched)
                if (IsEqualGUID(entry.clsid, other.clsid))
                    entry.kinds.push_back(KindsText(kind));
    }
    inspection.source = FindSource(file);
    const bool ok = SUCCEEDED(inspection.hr);
    std::string& reason = inspection.reason;
    // A failed inspection is explained by its result, so it gets no reason here. Otherwise the
    // source's own reason comes first, then the look into a type library that did load, and last
    // the probe object; each later step runs only while the reason is still empty.
    reason = ok ? inspection.source.reason : "";
    if (entries.empty() && ok && reason.empty() && inspection.source.library)
        reason = EmptyReason(inspection.source.library.get(), options.kinds);
    if (entries.empty() && ok && reason.empty() && inspection.source.source == "probeObject")
        reason = "the probe object named no class of the kinds asked for";
}

void AddInspection(Json& out, const Inspection& inspection) {
    out.Text("source", inspection.source.source).Text("typeLibrary", inspection.source.typeLibrary);
    out.Result("result", inspection.hr).Bool("pending", inspection.pending != 0);
    // The array is written even when it is empty, so a reader of the JSON finds "classes" in each
    // result; "reason" carries a text when the list is empty and the cause is known.
    std::vector<Json> classes;
    for (const auto& entry : inspection.entries) {
        Json item;
        item.Text("progId", entry.progId)
            .Text("clsid", BracedGuid(entry.clsid))
            .TextList("kinds", entry.kinds)
            .Number("flags", entry.flags)
            .Text("flagsHex", DescribeFlags(entry.flags, {}, 3))
            .TextList("flagNames", CommandFlagNames(entry.flags));
        classes.push_back(item);
    }
    out.ObjectList("classes", classes);
    if (inspection.entries.empty() && !inspection.reason.empty())
        out.Text("reason", inspection.reason);
    else
        out.Null("reason");
}

void PrintClassTable(const std::vector<CatalogEntry>& entries) {
    // Starts at 6, the length of the heading "ProgID", and counts 16 for a class without a ProgID,
    // the length of "(not registered)". The widest cell sets the column, so the CLSIDs below one
    // another line up.
    size_t width = 6;
    for (const auto& entry : entries)
        width = std::max(width, entry.progId.empty() ? 16 : entry.progId.size());
    printf("  %-3s %-*s %-38s %-15s %s\n", "#", static_cast<int>(width), "ProgID", "CLSID",
           "kinds", "flags");
    int index = 0;
    for (const auto& entry : entries)
        printf("  %-3d %-*s %-38s %-15s %s\n", ++index, static_cast<int>(width),
               entry.progId.empty() ? "(not registered)" : entry.progId.c_str(),
               BracedGuid(entry.clsid).c_str(), Join(entry.kinds, ",").c_str(),
               DescribeFlags(entry.flags, CommandFlagNames(entry.flags), 3).c_str());
}

void PrintInspection(const Options& options, const Inspection& inspection) {
    if (!inspection.className.empty())
        Line("class", inspection.className + " (its server file, from the registry)");
    Line("file", inspection.path);
    Line("source", inspection.source.source.empty() ? "none" : inspection.source.text);
    char mask[64];
    snprintf(mask, sizeof mask, "%s (KindMask 0x%lX)%s", KindsText(options.kinds).c_str(),
             static_cast<unsigned long>(options.kinds),
             options.noRegister ? ", no self-registration" : "");
    Line("kinds", mask);
    Line("result",
         DescribeResult(inspection.hr) + (inspection.pending ? ", registration still running" : ""));
    Line("classes", std::to_string(inspection.entries.size()));
    if (!inspection.entries.empty())
        PrintClassTable(inspection.entries);
    else if (!inspection.reason.empty())
        Line("why", inspection.reason);
}

// The exit status: a registration still running or a failed inspection
// fails, with what to do about it.
int FinishInspection(const Options& options, Json& out, const Inspection& inspection) {
    // Pending is tested before the result, because the list is incomplete while the registration
    // runs, whatever hr says. The entries have already been printed or put into out, so the user
    // gets them together with the failure.
    const HRESULT hr = inspection.hr;
    if (inspection.pending)
        return Fail(options, out, hr, "the server's registration process was still running after 10 s",
                    "the entries found before it are listed; run inspect again when it has finished");
    if (FAILED(hr)) {
        std::string hint;
        if (hr == REGDB_E_CLASSNOTREG)
            hint = options.noRegister
                       ? "a class is not registered"
                       : "a class of the file is not registered, and the file did not register it: "
                         "it announces no \"OLESelfRegister\", has no DllRegisterServer, or its "
                         "registration left the class out (quenzel-info register FILE tells which)";
        return Fail(options, out, hr, "the inspection failed", hint);
    }
    return Finish(options, out, nullptr, ExitOk);
}

int RunInspect(const Options& options, const Library& library, Json& out) {
    if (options.operands.size() != 1)
        return UsageError("inspect needs one FILE, ProgID or {CLSID} (inspect FILE [--kinds ...] [--no-register])");
    // The steps fill this one record in turn: the path, the check of the path, then the catalog
    // with its source. The first two can end the command with a status, and they do so before the
    // server is touched by an inspection. The JSON is filled whether or not it is printed; Finish
    // decides that.
    Inspection inspection;
    int status = FindServerFile(options, library, out, inspection);
    if (status >= 0)
        return status;
    out.Text("file", inspection.path)
        .Number("kindMask", options.kinds)
        .Bool("allowRegister", !options.noRegister);
    status = CheckServerFile(options, out, inspection);
    if (status >= 0)
        return status;
    InspectServerFile(options, inspection);
    AddInspection(out, inspection);
    if (!options.json)
        PrintInspection(options, inspection);
    return FinishInspection(options, out, inspection);
}

// The target of a reference, as the library cuts it: the quoted text, or
// the text before the first quote, trimmed.
std::string ReferenceTarget(const std::string& reference) {
    // For "C:\a b.dll" in quotes followed by a tail, the text between the first two quotes is the
    // target, spaces inside it included. For Srv.Cmd "tail" the cut falls at the quote and the
    // blank before it is trimmed, which leaves Srv.Cmd. A quote that is not closed takes all the
    // rest, and a blank reference gives an empty target.
    std::string text = reference;
    const size_t first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? "" : text.substr(first);
    if (!text.empty() && text[0] == '"') {
        const size_t close = text.find('"', 1);
        return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    text = text.substr(0, text.find('"'));
    const size_t last = text.find_last_not_of(" \t");
    return last == std::string::npos ? "" : text.substr(0, last + 1);
}

// True when the target names something: a class by ProgID or CLSID text, or
// an existing file.
bool NamesSomething(const Library& library, const std::string& target) {
    // The file is asked first, as it needs no registry. A well-formed CLSID text counts as naming
    // something even when no class is registered under it, because CLSIDFromString merely parses
    // such a text.
    const std::wstring wide = AnsiToWide(target);
    CLSID clsid;
    return FileExists(target) || SUCCEEDED(CLSIDFromString(wide.c_str(), &clsid)) ||
           SUCCEEDED(library.QuenzelCLSIDFromProgID(wide.c_str(), &clsid));
}

// The library shows a warning box when a file's inspection fails and its
// list dialog when the file holds several commands. A console run under Xvfb
// would wait on them for ever, so the inspector asks first and goes on only
// with --dialogs. Returns -1 to go on, else the exit status.
int GuardDialogs(const Options& options, Json& out, const std::string& reference, DWORD kinds) {
    // A reference that is not a file goes on unchecked, as both dialogs belong to the inspection
    // of a file. With --dialogs the user has accepted them.
    if (options.dialogs || !FileExists(reference))
        return -1;
    const std::wstring file = AnsiToWide(WindowsPath(reference));
    // A name this long is not handed to the inspection; the command goes on and the library gives
    // its own answer.
    if (file.size() >= MAX_PATH)
        return -1;
    int pending = 0;
    std::vector<CatalogEntry> entries;
    // Runs the same inspection in advance, with registration allowed, so a server may be
    // registered here, before the actual call. The kinds are those of the call to come, because
    // the number of classes found depends on them: a file with one command and one add-in is no
    // reason to stop when commands alone are asked for.
    const HRESULT hr = Inspect(file, kinds, true, pending, entries);
    std::string what;
    if (pending)
        what = "the library would warn that the server is still registering itself";
    else if (FAILED(hr))
        what = "the file's inspection fails, so the library would show a warning box";
    else if (entries.size() > 1) {
        std::vector<std::string> names;
        for (const auto& entry : entries)
            names.push_back(entry.progId);
        what = "the file holds " + std::to_string(entries.size()) + " commands (" +
               Join(names, ", ") + "), so the library would open its list dialog";
    }
    if (what.empty())
        return -1;
    // A file with several commands is no failed call, so S_OK is passed and the message shows no
    // system error. The failing result is kept where there is one.
    return Fail(options, out, FAILED(hr) ? hr : S_OK, what,
                "name one command by its ProgID, or pass --dialogs to let the library show it");
}

// The one operand of info and resolve, a Unix path made a Windows one, in the
// JSON as key; usage is the complaint when there is not exactly one. Returns
// -1 to go on, else the exit status.
int TakeReference(const Options& options, Json& out, const char* key, const char* usage,
                  std::string& reference) {
    if (options.operands.size() != 1)
        return UsageError(usage);
    reference = options.operands[0];
    // Just a Unix path is converted. WindowsPath would turn any other text into a full path, and a
    // ProgID such as "Srv.Cmd" would become a file name in the current folder.
    if (!reference.empty() && reference[0] == '/')
        reference = WindowsPath(reference);
    out.Text(key, reference);
    return GuardDialogs(options, out, reference, QUENZEL_KIND_MACRO_COMMAND);
}

// --- info ---------------------------------------------------------------------

struct ButtonStyle {
    const char* name;  // "SM"
    const char* text;
    bool large;
    bool colour;
};

// CurrentStyle computes an index into this table, two for large plus one for colour, so the order
// of the rows matters. StyleChoice keeps pointers to the rows.
const ButtonStyle Styles[] = {
    {"SM", "small monochrome buttons", false, false},
    {"SC", "small colour buttons", false, true},
    {"LM", "large monochrome buttons", true, false},
    {"LC", "large colour buttons", true, true},
};

// What control.dll, found as the library finds it, says now.
const ButtonStyle& CurrentStyle() {
    // Without control.dll, or without one of its two entries, the answer stays 0, which means
    // small and monochrome. The DLL is loaded for this question and released on return.
    int large = 0, colour = 0;
    ModuleHandle control(LoadLibraryA("control.dll"));
    if (control) {
        using Answer = int(__cdecl*)();
        auto isLarge = reinterpret_cast<Answer>(
            reinterpret_cast<void*>(GetProcAddress(control.get(), "UsingLargeButtons")));
        auto isColour = reinterpret_cast<Answer>(
            reinterpret_cast<void*>(GetProcAddress(control.get(), "UsingColorButtons")));
        if (isLarge)
            large = isLarge();
        if (isColour)
            colour = isColour();
    }
    // Large buttons without colour give 2 + 0, the row "LM"; small ones with colour give 0 + 1,
    // the row "SC".
    return Styles[(large ? 2 : 0) + (colour ? 1 : 0)];
}

bool SaveBitmap(HBITMAP bitmap, const std::string& path, std::string& error) {
    BITMAP shape = {};
    // GetObjectA returns 0 for a handle that is no bitmap; the size of everything below comes from
    // the shape it fills in.
    if (!GetObjectA(bitmap, sizeof shape, &shape)) {
        error = "not a bitmap";
        return false;
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = shape.bmWidth;
    header.biHeight = shape.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rows of a bitmap file are padded to a multiple of four bytes. A width of 5 needs 15 bytes;
    // 15 + 3 is 18, and clearing the two low bits gives 16. The buffer and the file size both
    // build on this value.
    const DWORD row = (static_cast<DWORD>(shape.bmWidth) * 3 + 3) & ~3u;
    std::vector<BYTE> bits(row * shape.bmHeight);
    // The positive height asks for the rows from the bottom up, the usual order of a bitmap file.
    // The screen DC is a temporary that lives until the call has returned. At 24 bits without
    // compression no colour table is written, so the bare header is enough where a BITMAPINFO is
    // expected.
    const int lines = GetDIBits(ScreenDc(GetDC(nullptr)).get(), bitmap, 0, shape.bmHeight,
                                bits.data(), reinterpret_cast<BITMAPINFO*>(&header),
                                DIB_RGB_COLORS);
    if (lines != shape.bmHeight) {
        error = "GetDIBits failed";
        return false;
    }
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    // The pixels follow directly on the two headers, 14 + 40 = 54 bytes into the file, which
    // matches the order of the three writes below.
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(bits.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(bits.data()), bits.size());
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string FileNamePart(const std::string& reference) {
    // Replaces characters one for one, so a position in the reference is the same position in
    // name. That is what lets the last separator, already turned into "_" in name, be found in the
    // reference. "C:\mac\A b.dll" ends as "A_b.dll"; a reference that ends in a separator leaves
    // nothing and becomes "image".
    std::string name;
    for (char c : reference)
        name += (isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    const size_t slash = reference.find_last_of("\\/");
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    return name.empty() ? "image" : name;
}

std::string ColourText(LONG colour) {
    // A COLORREF holds red in its lowest byte, so the hex form reads blue, green, red: pure red,
    // 255, prints as rgb(255,0,0) 0x0000FF.
    char text[64];
    snprintf(text, sizeof text, "rgb(%ld,%ld,%ld) 0x%06lX", colour & 0xFF, (colour >> 8) & 0xFF,
             (colour >> 16) & 0xFF, static_cast<unsigned long>(colour));
    return text;
}

// The button styles --buttons asks for (else the one control.dll answers
// now), and the folder of the control.dll stand-in that answers them.
struct StyleChoice {
    // Points into the static Styles table. After ChooseStyles has returned -1 it holds at least
    // one style, on which ReadInformation depends for its result.
    std::vector<const ButtonStyle*> styles;
    std::string variants = ProgramFolder() + "control-variants\\both";
    bool chosen = false;  // by --buttons
};

// Returns -1 to go on, else the exit status.
int ChooseStyles(const Options& options, Json& out, StyleChoice& choice) {
    choice.chosen = !options.buttons.empty();
    if (!choice.chosen) {
        choice.styles.push_back(&CurrentStyle());
        return -1;
    }
    for (const auto& style : Styles)
        if (options.buttons == "all" || options.buttons == style.name)
            choice.styles.push_back(&style);
    if (choice.styles.empty())
        return UsageError("--buttons needs SM, SC, LM, LC or all");
    if (!FileExists(choice.variants + "\\control.dll"))
        return Fail(options, out, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
                    "--buttons needs " + choice.variants + "\\control.dll",
                    "the project's control.dll stand-in: tools/quenzel.sh run builds it");
    return -1;
}

// The folder of --save-images, made if need be ("" without the option).
// Returns -1 to go on, else the exit status.
int MakeImageFolder(const Options& options, Json& out, std::string& folder) {
    if (options.saveImages.empty())
        return -1;
    // folder is left empty without the option, and DescribeImage reads an empty folder as "do not
    // save".
    folder = WindowsPath(options.saveImages);
    // The result is ignored, because the call also fails for a folder that is already there; the
    // attributes decide instead. It makes the last part of the path alone, so the parent has to
    // exist.
    CreateDirectoryA(folder.c_str(), nullptr);
    // The second comparison is needed because INVALID_FILE_ATTRIBUTES has all bits set, the
    // directory bit among them: a missing folder would pass the first test.
    if (!(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) ||
        GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return Fail(options, out, HRESULT_FROM_WIN32(GetLastError()),
                    "cannot make the folder " + folder);
    out.Text("imageFolder", folder);
    return -1;
}

// What the information exports say about one reference: the result and
// sources of the first style asked, texts and numbers of the last, the
// image of each.
struct Information {
    LONG runColour = -1;  // GetRunMacroInformation's, which tells "no colour" from black
    HRESULT hr = S_OK;
    DWORD helpContext = 0, sources = 0;
    LONG colour = 0;
    // The sizes of the text buffers are passed along with them in ReadInformation. They start
    // zeroed, so a failed call that writes nothing leaves empty texts to show.
    char helpFile[260] = {}, status[1024] = {}, tip[1024] = {}, resourceName[1024] = {};
    std::vector<Json> images;
    std::vector<std::string> imageLines;
};

// The image of one style, described and saved into folder when one is given.
void DescribeImage(const Engine& engine, const std::string& reference, const ButtonStyle& style,
                   DWORD styleSources, HBITMAP bitmap, const std::string& folder,
                   Information& information) {
    // Builds the same facts twice, as an object for the JSON and as a line for people, and appends
    // both; the two vectors therefore run in the order of the styles asked for.
    Json item;
    item.Text("style", style.name);
    std::string line = std::string(style.name) + " (" + style.text + "): ";
    BITMAP shape = {};
    // A null handle, or one that is not a bitmap, is reported as no image, with width and height
    // null. That is not a failure of the command.
    if (bitmap && GetObjectA(bitmap, sizeof shape, &shape)) {
        item.Number("width", shape.bmWidth).Number("height", shape.bmHeight);
        item.TextList("sourceNames", SourceFlagNames(styleSources & 0xC60));
        line += std::to_string(shape.bmWidth) + "x" + std::to_string(shape.bmHeight) + " from " +
                Join(SourceFlagNames(styleSources & 0xC60), " ");
        if (!folder.empty()) {
            const std::string saved =
                folder + "\\" + FileNamePart(reference) + "-" + style.name + ".bmp";
            // An image that cannot be saved is noted in its own line and as a null "saved", and
            // the remaining styles are still handled. The exit status does not change for it.
            std::string error;
            if (SaveBitmap(bitmap, saved, error)) {
                item.Text("saved", saved);
                line += ", saved " + saved;
            } else {
                item.Null("saved");
                line += ", not saved: " + error;
            }
        }
    } else {
        item.Null("width").Null("height");
        line += engine.module ? "none" : "none (no tarnhold.dll: the host engine loads images)";
    }
    information.images.push_back(item);
    information.imageLines.push_back(line);
}

Information ReadInformation(const Library& library, const Engine& engine,
                            const std::string& reference, const StyleChoice& choice,
                            const std::string& folder) {
    Information i;
    // GetMoreMacroInformation returns 0 for both "no colour" and black.
    library.GetRunMacroInformation(reference.c_str(), nullptr, nullptr, nullptr, 0, nullptr, 0,
                                   nullptr, nullptr, &i.runColour);
    // Result and sources are taken from the first style and then left alone. The texts and numbers
    // go straight into the record, so each further style writes over them.
    bool first = true;
    for (const ButtonStyle* style : choice.styles) {
        if (choice.chosen) {
            SetDllDirectoryA(choice.variants.c_str());
            SetEnvironmentVariableA("QUENZEL_LARGE_BUTTONS", style->large ? "1" : "0");
            SetEnvironmentVariableA("QUENZEL_COLOR_BUTTONS", style->colour ? "1" : "0");
        }
        // Fresh for each style, so a call that delivers no image cannot leave the handle of the
        // style before, which has been deleted by then.
        HANDLE image = nullptr;
        DWORD styleSources = 0;
        const HRESULT styleHr = library.GetMoreMacroInformation(
            reference.c_str(), nullptr, &i.helpContext, i.helpFile, sizeof i.status, i.status,
            sizeof i.tip, i.tip, sizeof i.resourceName, i.resourceName, &styleSources, &image,
            &i.colour);
        if (choice.chosen)
            SetDllDirectoryA(nullptr);
        if (first) {
            i.hr = styleHr;
            i.sources = styleSources;
            first = false;
        }
        // The image belongs to the caller.
        const Bitmap bitmap(static_cast<HBITMAP>(image));
        // Has to run while bitmap is in scope: the handle is released at the end of this turn of
        // the loop, and what remains is the text, the size and the saved file.
        DescribeImage(engine, reference, *style, styleSources, bitmap.get(), folder, i);
    }
    return i;
}

void AddInformation(Json& out, const Information& information) {
    out.Result("result", information.hr)
        .Text("status", information.status)
        .Text("tooltip", information.tip)
        .Number("helpContext", information.helpContext)
        .Text("helpFile", information.helpFile)
        .Text("resourceFile", information.resourceName);
    // -1 is what the record starts with and what stands for "no colour", so black, which is 0, is
    // still shown as a colour. A value of 0xFF8000 comes out as r 0, g 128, b 255.
    const LONG runColour = information.runColour;
    if (runColour == -1) {
        out.Null("colour");
    } else {
        Json value;
        value.Number("r", runColour & 0xFF)
            .Number("g", (runColour >> 8) & 0xFF)
            .Number("b", (runColour >> 16) & 0xFF)
            .Text("colorref", HexResult(runColour).replace(2, 2, ""));
        out.Object("colour", value);
    }
    const DWORD sources = information.sources;
    out.Number("moreColour", information.colour)
        .Number("sources", sources)
        .Text("sourcesHex", DescribeFlags(sources, {}, 3))
        .TextList("sourceNames", SourceFlagNames(sources))
        .ObjectList("images", information.images);
}

void PrintInformation(const std::string& reference, const Engine& engine,
                      const Information& information) {
    const DWORD sources = information.sources;
    Line("reference", reference);
    PrintApplication(engine);
    Line("result", DescribeResult(information.hr));
    // A text is the server's own when at least one of the three source bits for it is set. With
    // none of them the library has filled in its default, and the line says so.
    const bool statusOwn = sources & (QUENZEL_SOURCE_STATUS_FROM_RESOURCE |
                                      QUENZEL_SOURCE_STATUS_FROM_SERVER |
                                      QUENZEL_SOURCE_STATUS_FROM_TYPE_LIBRARY);
    const bool tipOwn = sources & (QUENZEL_SOURCE_TOOLTIP_FROM_RESOURCE |
                                   QUENZEL_SOURCE_TOOLTIP_FROM_SERVER |
                                   QUENZEL_SOURCE_TOOLTIP_FROM_TYPE_LIBRARY);
    Line("status text",
         std::string("\"") + information.status + "\"" + (statusOwn ? "" : " (default)"));
    Line("tooltip", std::string("\"") + information.tip + "\"" + (tipOwn ? "" : " (default)"));
    Line("help", "context " + std::to_string(information.helpContext) + ", file \"" +
                     information.helpFile + "\"");
    Line("resource file", information.resourceName[0] ? information.resourceName : "(none)");
    Line("colour", information.runColour == -1
                       ? "none (GetRunMacroInformation -1, GetMoreMacroInformation " +
                             std::to_string(information.colour) + ")"
                       : ColourText(information.runColour));
    Line("sources", DescribeFlags(sources, SourceFlagNames(sources), 3));
    // The label stands on the first line alone; the lines of further styles follow under it with
    // an empty one.
    for (size_t i = 0; i < information.imageLines.size(); ++i)
        Line(i == 0 ? "image" : "", information.imageLines[i]);
}

// The exit status: a reference that names nothing, or a failed call, fails
// with what to do about it.
int FinishInformation(const Options& options, const Library& library, Json& out,
                      const std::string& reference, HRESULT hr) {
    // A call that succeeded is no proof that the reference exists, as the hint explains, so the
    // target is looked up once more. An empty target is let through.
    const std::string target = ReferenceTarget(reference);
    if (SUCCEEDED(hr) && !target.empty() && !NamesSomething(library, target))
        return Fail(options, out, S_OK,
                    target + " is no registered ProgID, no {CLSID} and no file",
                    "the library answers such a reference with S_OK and the default texts");
    if (FAILED(hr)) {
        std::string hint;
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
            hint = "the class has no server registered (CLSID\\{...}\\LocalServer32 or InprocServer32)";
        else if (hr == REGDB_E_CLASSNOTREG)
            hint = "the CLSID has no ProgID (CLSID\\{...}\\ProgID): texts and images are looked up by it";
        return Fail(options, out, hr, "GetMoreMacroInformation failed", hint);
    }
    return Finish(options, out, nullptr, ExitOk);
}

int RunInfo(const Options& options, const Library& library, const Engine& engine, Json& out) {
    std::string reference;
    int status = TakeReference(options, out, "reference",
                               "info needs one REFERENCE: a ProgID, {CLSID} or server file", reference);
    if (status >= 0)
        return status;
    // The style and the folder are settled before the library is asked, so a wrong option ends the
    // command early and no image has to be thrown away.
    StyleChoice choice;
    status = ChooseStyles(options, out, choice);
    if (status >= 0)
        return status;
    std::string folder;
    status = MakeImageFolder(options, out, folder);
    if (status >= 0)
        return status;
    const Information information = ReadInformation(library, engine, reference, choice, folder);
    AddInformation(out, information);
    if (!options.json)
        PrintInformation(reference, engine, information);
    return FinishInformation(options, library, out, reference, information.hr);
}

// --- resolve -------------------------------------------------------------------

bool KeyExists(HKEY root, const std::string& path) {
    // Opened for reading values, and closed by RegistryKey on return. A key that exists but may
    // not be opened counts as missing too.
    RegistryKey key;
    return RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS;
}

int RunResolve(const Options& options, const Library& library, const Engine& engine, Json& out) {
    std::string text;
    const int guarded = TakeReference(options, out, "text",
                                      "resolve needs one TEXT: a ProgID, {CLSID} or file name", text);
    if (guarded >= 0)
        return guarded;
    const std::wstring wide = AnsiToWide(text);

    // The three lookups are made independently on the same text, and a failure in one does not
    // stop the others; the output shows each with its own result.
    CLSID byProgId = GUID_NULL, byFile = GUID_NULL;
    const HRESULT progIdHr = library.QuenzelCLSIDFromProgID(wide.c_str(), &byProgId);
    const HRESULT fileHr = library.QuenzelCLSIDFromFileName(wide.c_str(), &byFile);
    char server[260] = {};
    const HRESULT serverHr = library.GetFileNameGivenProgID(text.c_str(), server);

    const std::string branch = engine.named ? BranchKey(engine) : "";
    // Infers where the answer came from: if the application's branch has an entry for this ProgID,
    // the branch is named, as it is consulted first. Without a named application the standard
    // registration is the answer left.
    auto progIdSource = [&]() -> std::string {
        if (FAILED(progIdHr))
            return "";
        return engine.named && KeyExists(HKEY_LOCAL_MACHINE, branch + "\\PROGID\\" + text + "\\CLSID")
                   ? "application branch"
                   : "standard registration";
    };
    // The class found by ProgID goes before the one found by file name. If both failed, the text
    // may still be a {CLSID}, which is parsed directly; if that fails as well the GUID stays null
    // and the output shows no class.
    CLSID clsid = SUCCEEDED(progIdHr) ? byProgId : SUCCEEDED(fileHr) ? byFile : GUID_NULL;
    if (IsEqualGUID(clsid, GUID_NULL))
        CLSIDFromString(wide.c_str(), &clsid);
    const std::string braced = BracedGuid(clsid);
    auto serverSource = [&]() -> std::string {
        if (FAILED(serverHr))
            return "";
        // Either kind of server key for the class in the application's branch is enough. This
        // needs braced from above, so the class has to be settled first.
        if (engine.named && (KeyExists(HKEY_LOCAL_MACHINE, branch + "\\CLSID\\" + braced + "\\LocalServer32") ||
                             KeyExists(HKEY_LOCAL_MACHINE, branch + "\\CLSID\\" + braced + "\\InprocServer32")))
            return "application branch";
        return "standard registration";
    };
    const std::string progId = IsEqualGUID(clsid, GUID_NULL) ? "" : ProgIdOf(clsid);

    Json fromProgId, fromFile, file;
    fromProgId.Result("result", progIdHr)
        .Text("clsid", SUCCEEDED(progIdHr) ? BracedGuid(byProgId) : "")
        .Text("source", progIdSource());
    fromFile.Result("result", fileHr).Text("clsid", SUCCEEDED(fileHr) ? BracedGuid(byFile) : "");
    file.Result("result", serverHr).Text("file", server).Text("source", serverSource());
    out.Object("clsidFromProgId", fromProgId)
        .Object("clsidFromFileName", fromFile)
        .Object("serverFile", file)
        .Text("clsid", IsEqualGUID(clsid, GUID_NULL) ? "" : braced)
        .Text("progId", progId);

    if (!options.json) {
        Line("text", text);
        PrintApplication(engine);
        Line("from ProgID", SUCCEEDED(progIdHr) ? BracedGuid(byProgId) + " (" + progIdSource() + ")"
                                                 : "- " + DescribeResult(progIdHr));
        Line("from file", SUCCEEDED(fileHr) ? BracedGuid(byFile) : "- " + DescribeResult(fileHr));
        Line("server file", SUCCEEDED(serverHr) ? std::string(server) + " (" + serverSource() + ")"
                                                 : "- " + DescribeResult(serverHr));
        Line("ProgID", progId.empty() ? "-" : progId + " (of " + braced + ")");
    }
    // One lookup that succeeds is enough for status 0, since a file name is not expected to work
    // as a ProgID or the other way round. When all three fail, the server lookup's result is the
    // one reported.
    if (FAILED(serverHr) && FAILED(progIdHr) && FAILED(fileHr))
        return Fail(options, out, serverHr, "nothing is registered for " + text,
                    "a ProgID needs HKCR\\<ProgID>\\CLSID, a class HKCR\\CLSID\\{...}\\InprocServer32 "
                    "or LocalServer32; register the server (quenzel-info register FILE)");
    return Finish(options, out, nullptr, ExitOk);
}

// --- run ---------------------------------------------------------------------------

int RunRun(const Options& options, const Library& library, const Engine& engine, Json& out) {
    if (options.operands.size() > 1)
        return UsageError("run takes at most one REFERENCE (quote it when it holds spaces)");
    // The mask in options starts with all three kinds, so it is used only if the user gave
    // --kinds; otherwise run asks for commands.
    const DWORD kinds = options.kindsGiven ? options.kinds : QUENZEL_KIND_MACRO_COMMAND;
    const char* reference = options.operands.empty() ? nullptr : options.operands[0].c_str();
    // Declared outside the block because reference points into it until the end of the function.
    std::string converted;
    if (reference && reference[0] == '/') {
        converted = WindowsPath(reference);
        reference = converted.c_str();
    }
    // Without a reference the open-file dialog is what the user asked for, so there is nothing to
    // guard against.
    if (reference) {
        const int guarded = GuardDialogs(options, out, reference, kinds);
        if (guarded >= 0)
            return guarded;
    }
    int cancelled = 0;
    char command[2048] = {};
    GUID clsid = GUID_NULL;
    // Written into flags before the call, it makes "the library wrote 0" distinct from "the
    // library wrote nothing". The JSON gives 0 in both cases and tells them apart by flagsWritten.
    const DWORD untouched = 0xFFFFFFFFu;  // no flag word has these bits
    DWORD flags = untouched;
    char tail[2048] = {};
    // Goes in as the size of the tail buffer and is read again after the call, because the library
    // may change it; the output shows the value it has then.
    int tailCapacity = sizeof tail;
    const HRESULT hr = library.GetRunMacro(nullptr, engine.named ? &engine.application : nullptr,
                                           reference, &cancelled, command, &clsid, &flags, tail,
                                           &tailCapacity, kinds, 0);
    if (reference)
        out.Text("reference", reference);
    else
        out.Null("reference");
    out.Number("kindMask", kinds)
        .Result("result", hr)
        .Text("commandText", command)
        .Text("clsid", BracedGuid(clsid))
        .Bool("flagsWritten", flags != untouched)
        .Number("flags", flags == untouched ? 0 : flags)
        .TextList("flagNames", flags == untouched ? std::vector<std::string>() : CommandFlagNames(flags))
        .Text("tail", tail)
        .Number("tailCapacity", tailCapacity)
        .Bool("cancelled", cancelled != 0);
    if (!options.json) {
        Line("reference", reference ? reference : "(none: the open-file dialog)");
        PrintApplication(engine);
        Line("result", DescribeResult(hr));
        Line("command text", std::string("\"") + command + "\"");
        Line("CLSID", BracedGuid(clsid));
        Line("flags", flags == untouched ? "not written" : DescribeFlags(flags, CommandFlagNames(flags), 3));
        Line("tail", std::string("\"") + tail + "\", capacity now " + std::to_string(tailCapacity));
        Line("cancelled", cancelled ? "yes" : "no");
    }
    if (FAILED(hr)) {
        std::string hint;
        if (hr == CO_E_CLASSSTRING)
            hint = "the command's ProgID is not registered (HKCR\\<ProgID>\\CLSID)";
        else if (hr == E_ABORT)
            hint = "the server is still registering itself; try again in a moment";
        else if (hr == E_INVALIDARG)
            hint = "the command text would be 2048 characters or longer";
        return Fail(options, out, hr, "GetRunMacro failed", hint);
    }
    // Tested after failure and before the check of the target. Cancelling is no error, so Finish
    // gets no failure, but the status 3 lets a script tell it from a completed run.
    if (cancelled)
        return Finish(options, out, nullptr, ExitCancelled);
    const std::string target = reference ? ReferenceTarget(reference) : "";
    // A null CLSID together with a target that names nothing marks a reference which the library
    // passed through unrecognised. Both are required: an existing file or a known class is left to
    // pass even when no CLSID came back.
    if (!target.empty() && IsEqualGUID(clsid, GUID_NULL) && !NamesSomething(library, target))
        return Fail(options, out, S_OK, target + " is no registered ProgID, no {CLSID} and no file",
                    "GetRunMacro hands such a reference back as a plain program");
    return Finish(options, out, nullptr, ExitOk);
}

// --- register ----------------------------------------------------------------------

// Why RegisteredExecutable did nothing, read as the library reads the file.
std::string WhyNotRegistered(const std::string& path) {
    // A dot before the last separator belongs to a folder, as in "C:\app.d\server", and then the
    // extension is empty. The order of the checks below matters: each takes for granted that the
    // ones before it passed, and the first that does not hold is given as the reason.
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
    if (lstrcmpiA(extension.c_str(), ".dll") && lstrcmpiA(extension.c_str(), ".exe") &&
        lstrcmpiA(extension.c_str(), ".ocx"))
        return "only .dll, .exe and .ocx files are registered";
    // The path is carried as a bare pointer into the caller's string, which outlives the guarded
    // call. size stays 0 unless the call completes.
    struct {
        const char* path;
        DWORD size = 0;
    } query{path.c_str()};
    auto body = [&query] {
        DWORD handle = 0;
        query.size = GetFileVersionInfoSizeA(query.path, &handle);
    };
    if (!RunGuarded(body))
        return "its version resource is damaged: reading it faulted, which counts as no version "
               "information";
    // 0 is the answer for a file without version information, and it also has to be ruled out
    // before a buffer of that size is made.
    if (query.size == 0)
        return "it has no version resource, so it does not announce \"OLESelfRegister\"";
    std::vector<BYTE> data(query.size);
    if (!GetFileVersionInfoA(path.c_str(), 0, query.size, data.data()))
        return "its version resource cannot be read";
    void* value = nullptr;
    UINT length = 0;
    // The value is an array of pairs, four bytes each, and a single one is accepted: 12 bytes are
    // reported as three pairs, and a query that fails leaves length at 0.
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) || length != 4)
        return "its version resource must have exactly one translation pair (it has " +
               std::to_string(length / 4) + ")";
    // The block is named by language and then code page, while the language is in the low word, so
    // the halves are printed low first: 0x04E40407 becomes "040704E4".
    const DWORD pair = *static_cast<DWORD*>(value);
    char block[64];
    snprintf(block, sizeof block, "\\StringFileInfo\\%04hX%04hX\\OLESelfRegister",
             static_cast<unsigned short>(pair & 0xFFFF), static_cast<unsigned short>(pair >> 16));
    // The presence of the value is what counts; its text is not looked at.
    if (!VerQueryValueA(data.data(), block, &value, &length))
        return std::string("its version resource has no ") + block + " value";
    // What remains when the file passed each check above. The entry point itself is not looked up
    // here, so a new condition for registering needs its own check before this line.
    return "it announces \"OLESelfRegister\" but has no DllRegisterServer entry";
}

int RunRegister(const Options& options, const Library& library, Json& out) {
    if (options.operands.size() != 1)
        return UsageError("register needs one FILE");
    const std::string path = WindowsPath(options.operands[0]);
    out.Text("file", path);
    if (!FileExists(path))
        return Fail(options, out, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "no such file " + path);
    int registered = 0, pending = 0;
    const std::wstring file = AnsiToWide(path);
    const HRESULT hr = library.RegisteredExecutable(file.c_str(), &registered, &pending);
    // Asked when the call succeeded and yet nothing was registered. In the other cases why stays
    // empty, and the JSON then has a null "reason".
    const std::string why = SUCCEEDED(hr) && !registered ? WhyNotRegistered(path) : "";
    out.Result("result", hr).Bool("registered", registered != 0).Bool("pending", pending != 0);
    if (why.empty())
        out.Null("reason");
    else
        out.Text("reason", why);
    if (!options.json) {
        Line("file", path);
        Line("result", DescribeResult(hr));
        // pending is consulted only when registered is set, so "started" is shown for a
        // registration that did begin.
        Line("registered", registered ? (pending ? "started, still running after 10 s (pending)" : "yes")
                                      : "no");
        if (!why.empty())
            Line("why", why);
    }
    if (FAILED(hr))
        return Fail(options, out, hr, registered ? "the server's registration failed"
                                                 : "RegisteredExecutable failed",
                    hr == E_UNEXPECTED ? "the server's code faulted or raised an exception" : "");
    // Makes the outcome a failure although hr is a success: the text or JSON above already holds
    // the details, and Finish adds the reason as the hint.
    if (!registered)
        return Fail(options, out, S_OK, "nothing was registered", why);
    return Finish(options, out, nullptr, ExitOk);
}

// --- dir ------------------------------------------------------------------------------

int RunDir(const Options& options, const Library& library, Json& out) {
    if (options.operands.size() != 1)
        return UsageError("dir needs one APPLICATION: its {CLSID} or ProgID");
    const std::string text = options.operands[0];
    const std::wstring wide = AnsiToWide(text);
    CLSID application = GUID_NULL;
    out.Text("application", text);
    // The braces form is tried first and the ProgID after it, so a registered name is looked up
    // only when the text is no CLSID. The typed text is in the JSON already, and so appears with
    // the failure too.
    if (FAILED(CLSIDFromString(wide.c_str(), &application))) {
        const HRESULT hr = CLSIDFromProgID(wide.c_str(), &application);
        if (FAILED(hr))
            return Fail(options, out, hr, text + " is neither a {CLSID} nor a registered ProgID",
                        "a ProgID needs HKCR\\" + text + "\\CLSID");
    }
    char dir[260] = {};
    const HRESULT hr = library.GetMacroDirectory(&application, dir);
    const std::string progId = ProgIdOf(application);
    // Put together for display alone; the library does its own reading. Without a ProgID the
    // placeholder shows which part of the key is missing.
    const std::string key = "HKEY_CURRENT_USER\\SOFTWARE\\Veldastrom\\Applications\\" +
                            (progId.empty() ? std::string("<ProgID>") : progId) +
                            "\\PrefSets\\Options-FileLocations";
    out.Text("clsid", BracedGuid(application))
        .Text("progId", progId)
        .Result("result", hr)
        .Text("directory", dir)
        .Text("key", key)
        .Text("value", "Macros");
    if (!options.json) {
        Line("application", BracedGuid(application) + (progId.empty() ? "" : " " + progId));
        Line("result", DescribeResult(hr));
        Line("directory", dir[0] ? std::string(dir) : "(none)");
        Line("read from", key + ", value Macros (REG_SZ)");
    }
    if (FAILED(hr))
        return Fail(options, out, hr, "GetMacroDirectory failed",
                    hr == REGDB_E_CLASSNOTREG
                        ? "the application CLSID must be registered with a ProgID: HKCR\\CLSID\\" +
                              BracedGuid(application) + "\\ProgID names the folder's key"
                        : "");
    // A folder that is not set is no failure, so the status stays 0. In the JSON the empty
    // "directory" says the same.
    if (!dir[0] && !options.json)
        printf("  no folder is set: the value is missing, not REG_SZ, or 260 characters or longer\n");
    return Finish(options, out, nullptr, ExitOk);
}

// --- no command: the library itself ----------------------------------------------------

int RunSummary(const Options& options, const Library& library, const Engine& engine, Json& out) {
    int found = 0;
    std::vector<Json> exports;
    if (!options.json)
        Line("library", library.path);
    // ExportNames is indexed from 0 and ordinals count from 1, hence the - 1. The loop relies on
    // the export list standing in the order of its ordinals.
    for (int ordinal = 1; ordinal <= 9; ++ordinal) {
        FARPROC byName = GetProcAddress(library.module.get(), ExportNames[ordinal - 1]);
        FARPROC byOrdinal = GetProcAddress(library.module.get(), MAKEINTRESOURCEA(ordinal));
        // Both lookups have to lead to the same address, which catches an export with the right
        // name at the wrong ordinal. The test of byName is needed because two failed lookups would
        // be equal as well, both null.
        const bool ok = byName && byName == byOrdinal;
        found += ok;
        Json item;
        item.Number("ordinal", ordinal).Text("name", ExportNames[ordinal - 1]).Bool("ok", ok);
        exports.push_back(item);
        if (!options.json)
            printf("  @%d %-28s %s\n", ordinal, ExportNames[ordinal - 1], ok ? "ok" : "MISSING");
    }
    char status[1024] = {}, tip[1024] = {};
    // Bind leaves a missing export null, and this command is the one that reports such exports, so
    // it has to get past the call without it. The two texts then stay empty.
    if (library.GetDefaultStatusAndToolTip)
        library.GetDefaultStatusAndToolTip(sizeof status, status, sizeof tip, tip);
    out.Text("library", library.path).ObjectList("exports", exports);
    out.Text("defaultStatus", status).Text("defaultTooltip", tip);
    if (!options.json) {
        PrintApplication(engine);
        Line("default status", std::string("\"") + status + "\"");
        Line("default tip", std::string("\"") + tip + "\"");
        printf("\n%s --help lists the commands.\n", Typed().c_str());
    }
    // Checked after the whole list has been put out, so the user sees which ones failed: with 7
    // found, the message counts 2.
    if (found != 9)
        return Fail(options, out, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND),
                    std::to_string(9 - found) + " exports are missing");
    return Finish(options, out, nullptr, ExitOk);
}

// OutputDebugStringA raises DBG_PRINTEXCEPTION_C in the calling thread before
// it tells a debugger; a vectored handler sees it first and lets it go on.
LONG CALLBACK ShowTrace(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    // The exception carries the length first and the address of the text second, so two parameters
    // are needed and the address must not be null. Other exceptions pass through untouched, which
    // leaves the guards around the server's code to deal with them.
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2 &&
        record->ExceptionInformation[1])
        fprintf(stderr, "trace: %s", reinterpret_cast<const char*>(record->ExceptionInformation[1]));
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int parsed = ParseOptions(argc, argv, options);
    // Tests for a status of 0 or more, as -1 means that the options can be used.
    if (parsed >= 0)
        return parsed;
    const CommandHelp* command = options.command.empty() ? nullptr : FindCommand(options.command);
    if (!options.command.empty() && !command)
        return UsageError("unknown command " + options.command);
    // Answered before COM and the library are set up, so the help is available even where
    // quenzel.dll cannot be loaded. An unknown command has been refused by now, so without a
    // command entry the general text is meant.
    if (options.help) {
        if (command)
            printf("usage: %s [--json] [--app PROGID] %s\n\n%s\n", Typed().c_str(),
                   command->usage, command->text);
        else
            PrintUsage(stdout);
        return ExitOk;
    }

    if (options.trace) {
        // Both are done before the library is loaded, so that its trace lines are caught from the
        // start. The 1 puts the handler in front of other vectored handlers.
        SetEnvironmentVariableA("QUENZEL_TRACE", "1");
        AddVectoredExceptionHandler(1, ShowTrace);
    }
    // The host initialises COM on its user-interface thread; so does this one.
    const HRESULT com = CoInitialize(nullptr);
    // Holds for a library that cannot be loaded; each path that gets further replaces it.
    int status = ExitFailure;
    {
        // Lives in a block of its own so that the library and the engine are released before
        // CoUninitialize below. The engine is declared later and so goes first, while quenzel.dll
        // is still loaded.
        Library library;
        std::string error;
        if (!LoadQuenzel(library, error)) {
            fprintf(stderr, "%s: %s\n", Program, error.c_str());
        } else {
            Engine engine;
            const int ready = SetUpEngine(options, engine);
            if (ready >= 0) {
                status = ready;
            } else {
                Json out;
                // Command and application are the first members of the JSON whatever the command
                // is; each Run function adds its own to the same object.
                out.Text("command", options.command);
                AddApplication(out, engine);
                if (options.command.empty() || options.command == "exports")
                    status = RunSummary(options, library, engine, out);
                else if (options.command == "inspect")
                    status = RunInspect(options, library, out);
                else if (options.command == "info")
                    status = RunInfo(options, library, engine, out);
                else if (options.command == "resolve")
                    status = RunResolve(options, library, engine, out);
                else if (options.command == "run")
                    status = RunRun(options, library, engine, out);
                else if (options.command == "register")
                    status = RunRegister(options, library, out);
                else if (options.command == "dir")
                    status = RunDir(options, library, out);
                else if (options.command == "check")
                    status = RunCheck(options.operands, options.json, WindowsPath, out);
                // After the output, and not for a usage error: the note is about
                // what the call looked up.
                if (status != ExitUsage && !options.noNotes)
                    NoteApplication(engine);
            }
        }
    }
    // Balances the successful CoInitialize alone. S_FALSE, for a thread already initialised,
    // counts as success and needs the call too.
    if (SUCCEEDED(com))
        CoUninitialize();
    return status;
}
