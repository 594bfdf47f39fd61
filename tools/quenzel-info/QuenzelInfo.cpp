// quenzel-info: the macro inspector. A console host of quenzel.dll that shows
// what the library makes of a macro server: its classes, flags, texts,
// colour and button images, the ProgID/CLSID/file lookups, GetRunMacro and
// the self-registration. Run it with --help.
//
// The exports answer everything a host can ask. Only `inspect` uses the
// library's internal code (linked in statically) to list the whole catalog of
// a file, where GetRunMacro would show only the command picked.
//
// Each command is a file of its own (Inspector*.cpp); this one reads the
// command line and hands over to them.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CheckHarvest.h"
#include "Inspector.h"

namespace inspector {

// Prefix of the messages on standard error, and the name that Typed falls back to.
const char* const Program = "quenzel-info";

// The name to show in usage lines, taken from the environment if it is set there.
// GetEnvironmentVariableA returns 0 for a missing variable and the needed size for one that does
// not fit: a value of 300 characters gives 301, which is not below 256, so Program is used instead
// of a cut or empty buffer.
std::string Typed() {
    char typed[256] = {};
    const DWORD length = GetEnvironmentVariableA("QUENZEL_INFO_COMMAND", typed, sizeof typed);
    return length > 0 && length < sizeof typed ? typed : Program;
}

namespace {

// --- command line -----------------------------------------------------------

struct CommandHelp {
    // Compared exactly, case included, by FindCommand, and spelled out again in the dispatch in
    // main.
    const char* name;
    // Follows the common options on the usage line of one command and stands alone in the list of
    // PrintUsage, so it starts with the command's name.
    const char* usage;
    // Shown only by the help for a single command. The line breaks are part of the text, as
    // nothing wraps it when printing.
    const char* text;
};

// Serves both the help and the check for unknown commands. An entry added here also needs a branch
// in main's dispatch: without one the name is accepted, no Run function is called and the status
// stays ExitFailure.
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
     "the source flags and the size of each button image.\n"
     "--save-images DIR  writes each image as DIR\\<reference>-<style>.bmp\n"
     "--buttons    the button style to ask for: S/L small or large, M/C monochrome\n"
     "             or colour, or all four (needs the reference host's control.dll\n"
     "             beside this program). Default: all four, or what control.dll\n"
     "             says when it is another one."},
    {"resolve", "resolve TEXT [--dialogs]",
     "ProgID, CLSID and server file of a ProgID, {CLSID} or file name through\n"
     "QuenzelCLSIDFromProgID, QuenzelCLSIDFromFileName and GetFileNameGivenProgID,\n"
     "naming the application branch or the standard registration as the source.\n"
     "--dialogs    on a file whose inspection fails, that holds several commands or\n"
     "             whose command is not registered yet, let the library go on as in\n"
     "             a host (register it, show its warning or list dialog); without it\n"
     "             the inspector says what the library would do, registers nothing\n"
     "             and stops"},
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
    {"check", "check FILE|PROGID [--registered] [--ignore KIND[:PROGID]]... [--ignore-file FILE]",
     "Runs the library's rules on a macro server file (or the file registered for\n"
     "a ProgID or CLSID) and lists, per class and command, each way it misses the\n"
     "host's conventions, with the fix. The classes' ProgIDs and servers are what\n"
     "the file's own DllRegisterServer writes, run in a process of its own whose\n"
     "registry writes go to a private key that is removed again: the registry is\n"
     "not changed. An EXE server registers itself out of that reach: it is not\n"
     "checked without --registered.\n"
     "--registered  check the classes as the registry holds them now\n"
     "--ignore KIND  waive every finding of that kind (the kinds: docs/macros.md);\n"
     "             KIND:PROGID only those of that class; repeatable\n"
     "--ignore-file FILE  waivers one a line, # starts a comment\n"
     "A waived finding is listed as ignored and does not count.\n"
     "Exit status 1 when anything is found, when a class was not checked, or when\n"
     "the check failed; 0 when every class of the type library was checked and\n"
     "nothing was found."},
    {"engine", "engine [FOLDER]",
     "Loads the host's engine tarnhold.dll and control library control.dll as the\n"
     "library loads them (by name, from where this program finds them; or from\n"
     "FOLDER, as for a host in that folder) and shows each entry: JGetAppCLSID and\n"
     "the application it names, the image function at ordinal 2025,\n"
     "UsingLargeButtons and UsingColorButtons and the button style they make.\n"
     "Exit status 1 when a library or an entry is missing or answers a failure."},
    {"exports", "exports",
     "The library's nine exports by name and ordinal, its default texts and the\n"
     "host application the engine names: what the program shows without a command."},
};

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
            "                 reference host's engine tarnhold.dll beside this program, so\n"
            "                 lookups consult that application's registry branch first\n"
            "  --trace        set QUENZEL_TRACE=1 and show the library's trace lines (the\n"
            "                 failures of the inspection and the dispatch calls) on\n"
            "                 standard error\n"
            "  --no-notes     leave out every note on standard error (that no host\n"
            "                 application is named, that a waiver of check drops nothing)\n"
            "  --help         this text; COMMAND --help for one command\n\n"
            "Exit status: 0 done, 1 the library or the system reported a failure,\n"
            "2 usage error, 3 the user cancelled (run).\n");
}

// Returns a pointer into the static table, or null for an unknown name. "help" has no entry,
// because ParseOptions has already replaced it by the command that follows it.
const CommandHelp* FindCommand(const std::string& name) {
    for (const auto& command : Commands)
        if (name == command.name)
            return &command;
    return nullptr;
}

}  // namespace

// Prints to standard error, so that standard output stays free for the text or JSON, and returns
// ExitUsage so that a caller can write return UsageError(...).
int UsageError(const std::string& message) {
    fprintf(stderr, "%s: %s\n(%s --help shows the commands)\n", Program, message.c_str(),
            Typed().c_str());
    return ExitUsage;
}

namespace {

// Turns a comma list into a mask: "command,addin" finds the comma at 7, takes "command", goes on
// at 8 and takes "addin" as the last item. A repeated kind changes nothing, since the bits are
// combined with OR. On failure the mask may hold the items read so far, so callers must not use it
// then.
bool ParseKinds(const std::string& text, DWORD& kinds) {
    kinds = 0;
    size_t start = 0;
    // The end position itself is allowed, so that an empty last item is still looked at and
    // refused: after "command," start is 8, equal to the size, and the item is "". An empty list
    // fails in the same way on its first pass.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string kind =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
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
    // Options may stand before or after the command. The first argument that is not an option
    // becomes the command and later ones its operands, so "run --json A" gives command "run" and
    // operand "A".
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Takes the next argument as it stands and moves the loop's index past it, so that it is
        // not read again as an option or operand. It returns false when the command line ends
        // before a value.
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
            // A repeated option of this kind keeps its last value, unlike the waivers below, which
            // are collected.
            if (!value("--app", options.app))
                return UsageError("--app needs an application ProgID or {CLSID}");
        } else if (argument == "--kinds") {
            std::string kinds;
            // The mask is parsed only when a value was there, and both failures give the same
            // message. kindsGiven is set after that, so it stands for a mask with at least one
            // kind in it.
            if (!value("--kinds", kinds) || !ParseKinds(kinds, options.kinds))
                return UsageError(
                    "--kinds needs a list of command, addin, startup (e.g. command,addin)");
            options.kindsGiven = true;
        } else if (argument == "--no-register") {
            options.noRegister = true;
        } else if (argument == "--dialogs") {
            options.dialogs = true;
        } else if (argument == "--trace") {
            options.trace = true;
        } else if (argument == "--no-notes") {
            options.noNotes = true;
        } else if (argument == "--registered") {
            options.registered = true;
        } else if (argument == "--ignore" || argument == "--ignore-file") {
            // Both waiver options share this path, and the argument's own name picks the message
            // and the list. Each use adds one entry, which makes them repeatable.
            std::string waiver;
            if (!value(argument.c_str(), waiver))
                return UsageError(argument == "--ignore" ? "--ignore needs KIND or KIND:PROGID"
                                                         : "--ignore-file needs a file");
            (argument == "--ignore" ? options.ignores : options.ignoreFiles).push_back(waiver);
        } else if (argument == "--save-images") {
            if (!value("--save-images", options.saveImages))
                return UsageError("--save-images needs a folder");
        } else if (argument == "--buttons") {
            if (!value("--buttons", options.buttons))
                return UsageError("--buttons needs SM, SC, LM, LC or all");
        } else if (argument.size() > 1 && argument[0] == '-' && argument[1] == '-') {
            // Reached when no known option matched, so new options must be tested above it. Only a
            // double dash counts: an unknown argument with a single dash falls through and is
            // taken as the command or an operand.
            return UsageError("unknown option " + argument);
        } else if (options.command.empty()) {
            options.command = argument;
        } else {
            options.operands.push_back(argument);
        }
    }
    // Makes "help run" the same as "run --help", and "help" alone the general usage. This waits
    // until the loop is over because the command's name is then the first operand; further
    // operands are dropped.
    if (options.command == "help") {
        options.help = true;
        options.command = options.operands.empty() ? "" : options.operands[0];
        options.operands.clear();
    }
    return -1;
}

// OutputDebugStringA raises DBG_PRINTEXCEPTION_C in the calling thread before
// it tells a debugger; a vectored handler sees it first and lets it go on.
LONG CALLBACK ShowTrace(EXCEPTION_POINTERS* pointers) {
    // Of the exception's arguments, the second is the address of the text. The argument count is
    // tested before that slot is read, and a null address is skipped.
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2 &&
        record->ExceptionInformation[1])
        fprintf(stderr, "trace: %s",
                reinterpret_cast<const char*>(record->ExceptionInformation[1]));
    // The exception is only watched, not handled, so the search goes on and OutputDebugStringA and
    // a debugger see it as usual.
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

}  // namespace inspector

using namespace inspector;

// Parses the command line, answers help, then sets up COM, the library and the engine in that
// order before it runs one command. The command's status becomes the exit status of the process.
int main(int argc, char** argv) {
    // check's harvest of a registration runs in a child process of this program.
    if (argc > 1 && strcmp(argv[1], HarvestOption) == 0)
        return RunHarvestChild(argc, argv);
    Options options;
    // Any value of 0 or more is an exit status whose message has already been printed.
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed >= 0)
        return parsed;
    // Null stands for no command as well as for an unknown one; the next test separates them,
    // since a call without a command is valid and shows the summary.
    const CommandHelp* command = options.command.empty() ? nullptr : FindCommand(options.command);
    if (!options.command.empty() && !command)
        return UsageError("unknown command " + options.command);
    // Answered before COM and the library are touched, so help works even where quenzel.dll cannot
    // be loaded.
    if (options.help) {
        if (command)
            printf("usage: %s [--json] [--app PROGID] %s\n\n%s\n", Typed().c_str(), command->usage,
                   command->text);
        else
            PrintUsage(stdout);
        return ExitOk;
    }

    // Done before the library is loaded, so that the variable is set and the handler in place for
    // whatever it traces from its start on. The 1 puts the handler at the front of the vectored
    // handlers.
    if (options.trace) {
        SetEnvironmentVariableA("QUENZEL_TRACE", "1");
        AddVectoredExceptionHandler(1, ShowTrace);
    }
    // The host initialises COM on its user-interface thread; so does this one.
    const HRESULT com = CoInitialize(nullptr);
    // Holds if the library cannot be loaded, as that path prints its error and sets no status.
    int status = ExitFailure;
    {
        // The inner block ends the lifetime of the library, the engine and the JSON before
        // CoUninitialize below, so that their cleanup still runs with COM initialised. Keep
        // objects that depend on COM inside it.
        Library library;
        std::string error;
        if (!LoadQuenzel(library, error)) {
            fprintf(stderr, "%s: %s\n", Program, error.c_str());
        } else {
            Engine engine;
            // A status of 0 or more means that the engine setup has settled the outcome, and no
            // command is run.
            const int ready = SetUpEngine(options, engine);
            if (ready >= 0) {
                status = ready;
            } else {
                // Each command gets an object that already holds the command and the application,
                // so these keys come before its own. Without a command the first is an empty
                // string.
                Json out;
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
                    status = RunCheck(options, library, out);
                else if (options.command == "engine")
                    status = RunEngine(options, out);
                // After the output, and not for a usage error: the note is about
                // what the call looked up (engine says it itself).
                if (status != ExitUsage && !options.noNotes && options.command != "engine")
                    NoteApplication(engine);
            }
        }
    }
    // CoInitialize must be balanced once for each success, and S_FALSE, for COM already
    // initialised on this thread, is a success too. After a failure there is nothing to undo.
    if (SUCCEEDED(com))
        CoUninitialize();
    return status;
}
