// What the commands of quenzel-info share: the options, the library loaded
// beside the program, the engine that names the host application, the way a
// command finishes, and the library's inspection of a file as the dialog
// guard and inspect use it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Handles.h"
#include "InfoOutput.h"
#include "ModuleState.h"
#include "QuenzelExports.def.h"
#include "quenzel.h"

namespace quenzel {
struct SourceReport;
}

namespace inspector {

using namespace quenzel::handles;

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr int ExitCancelled = 3;

extern const char* const Program;

// What the user typed to start this program: tools/quenzel.sh names itself
// through QUENZEL_INFO_COMMAND, so that hints name a command the user's shell runs.
std::string Typed();

struct Options {
    std::string command;
    std::vector<std::string> operands;
    bool json = false;
    bool help = false;
    std::string app;
    DWORD kinds = QUENZEL_KIND_MACRO_COMMAND | QUENZEL_KIND_ADD_IN | QUENZEL_KIND_STARTUP_DLL;
    bool kindsGiven = false;
    bool noRegister = false;
    bool dialogs = false;
    bool trace = false;
    bool noNotes = false;
    bool registered = false;               // check: the registry as it stands
    std::vector<std::string> ignores;      // check: KIND or KIND:ProgID, as given
    std::vector<std::string> ignoreFiles;  // check: files of such waivers
    std::string saveImages;
    std::string buttons;
};

// The complaint on standard error; returns ExitUsage.
int UsageError(const std::string& message);

// --- paths ------------------------------------------------------------------

std::string ProgramFolder();
// A Unix path (under Wine) becomes its DOS form; anything else its full path.
std::string WindowsPath(const std::string& text);
bool FileExists(const std::string& path);
// What the system makes of a path meant as a server file: "" for a Windows
// module, else "no such file", "a folder" or "not a Windows module".
std::string WhatFileIs(const std::string& path);
// The system's error for what WhatFileIs said.
HRESULT WhatFileIsResult(const std::string& what);

// --- the library and the engine ----------------------------------------------

struct Library {
    ModuleHandle module;
    // The core linked in statically answers what only it knows (the whole
    // catalog of a file, the reasons); its module state is the loaded DLL's,
    // let go before the DLL is.
    std::unique_ptr<quenzel::ModuleStateOfLoadedLibrary> core;
    std::string path;
    // The exports, named as the DLL names them.
#define QUENZEL_INFO_POINTER(name, ordinal, type) type name = nullptr;
    QUENZEL_EXPORT_LIST(QUENZEL_INFO_POINTER)
#undef QUENZEL_INFO_POINTER
};

// By ordinal: element ordinal - 1.
extern const char* const ExportNames[];

bool LoadQuenzel(Library& library, std::string& error);

// The settings file the reference host's engine and control library read
// (QUENZEL_HOST_SETTINGS names it): while --app or a button style is asked
// for, one of the inspector's own in the temporary folder, removed at the end.
class HostSettings {
public:
    HostSettings() = default;
    HostSettings(const HostSettings&) = delete;
    HostSettings& operator=(const HostSettings&) = delete;
    ~HostSettings();

    // [Host] Application (a {CLSID}, or empty for none), LargeButtons and
    // ColourButtons. False when no file can be made.
    bool Write(const std::string& application, bool large, bool colour);

private:
    std::string path_;
};

// The host application as tarnhold.dll names it. The engine stays loaded for
// the whole run; the reference engine reads its answer from the settings.
struct Engine {
    ModuleHandle module;
    bool named = false;
    CLSID application = GUID_NULL;
    std::string progId;
    std::string namedBy;
    HostSettings settings;
};

std::string ProgIdOf(const CLSID& clsid);
// Returns -1 when the engine is ready, else the exit status.
int SetUpEngine(const Options& options, Engine& engine);
void NoteApplication(const Engine& engine);
// What control.dll, found as the library finds it, answers now (no entry, or
// no control.dll: small, monochrome).
void AskControl(bool& large, bool& colour);
// Makes the reference control library answer the button style; false when
// control.dll beside the program does not (a real one, or none).
bool UseButtonStyle(Engine& engine, bool large, bool colour);
// Why control.dll does not answer the style the inspector names: none, an
// entry missing, or a style of its own (hr: the failure, or S_OK).
std::string WhatControlAnswers(HRESULT& hr);
// The application branch of a ProgID, under HKEY_LOCAL_MACHINE.
std::string BranchKey(const std::string& progId);
void AddApplication(Json& out, const Engine& engine);
void PrintApplication(const Engine& engine);

// --- finishing ---------------------------------------------------------------

// An error: on standard error as text, or as the "error" member of the JSON.
struct Failure {
    HRESULT hr = S_OK;
    std::string what;
    std::string hint;
};

int Finish(const Options& options, Json& out, const Failure* failure, int status);
int Fail(const Options& options, Json& out, HRESULT hr, const std::string& what,
         const std::string& hint = "");

// --- the inspection and references ---------------------------------------------

struct CatalogEntry {
    std::string progId;
    GUID clsid;
    DWORD flags;
    std::vector<std::string> kinds;
};

// With source, also what the inspection read to find them.
HRESULT Inspect(const std::wstring& file, DWORD kinds, bool allowRegister, int& pending,
                std::vector<CatalogEntry>& entries, quenzel::SourceReport* source = nullptr);
std::string KindsText(DWORD kinds);

// The server file an operand names: the file itself (a Unix path made a
// Windows one), or the server registered for the ProgID or {CLSID} it names.
struct OperandFile {
    std::string path;       // the operand's own path when no server is registered
    std::string className;  // the operand, when it names a class and no file
    HRESULT hr = S_OK;      // the search for the class's server file
};
OperandFile ServerFileOf(const Library& library, const std::string& operand);
// What inspect and check say when the file is not there, or when the registry
// names no server file for the class (with the hint that goes with it).
std::string NoSuchFileText(const OperandFile& file, const std::string& operand);
std::string NoServerFileText(const OperandFile& file);
extern const char* const NoServerFileHint;

// The target of a reference as the library cuts it: for the information
// exports, and for GetRunMacro, which cuts it its own way ("" when the
// memory runs out).
std::string InformationTarget(const std::string& reference);
std::string RunTarget(const std::string& reference);
// True when the target names something: a class by ProgID or CLSID text, or
// an existing file.
bool NamesSomething(const Library& library, const std::string& target);
// Returns -1 to go on, else the exit status.
int GuardDialogs(const Options& options, Json& out, const std::string& reference, DWORD kinds);
int TakeReference(const Options& options, Json& out, const char* key, const char* usage,
                  std::string& reference);

// --- the commands ------------------------------------------------------------------

int RunInspect(const Options& options, const Library& library, Json& out);
int RunInfo(const Options& options, const Library& library, Engine& engine, Json& out);
int RunResolve(const Options& options, const Library& library, const Engine& engine, Json& out);
int RunRun(const Options& options, const Library& library, const Engine& engine, Json& out);
int RunRegister(const Options& options, const Library& library, Json& out);
int RunDir(const Options& options, const Library& library, Json& out);
int RunSummary(const Options& options, const Library& library, const Engine& engine, Json& out);
int RunCheck(const Options& options, const Library& library, Json& out);
int RunEngine(const Options& options, Json& out);

}  // namespace inspector
