// quenzel-info's hold on the library and the engine: the paths it is given,
// quenzel.dll loaded beside the program with its exports bound by name, the
// host application as tarnhold.dll names it, and how a command finishes.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ButtonStyle.h"
#include "HostSettingsFile.h"
#include "Inspector.h"

namespace inspector {

// --- paths ------------------------------------------------------------------

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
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
        auto convert = reinterpret_cast<UnixToDos>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
        if (convert) {
            HeapBlock dos(convert(text.c_str()));  // allocated on the process heap
            if (dos)
                path = WideToAnsi(static_cast<const WCHAR*>(dos.get()));
        }
    }
    char full[MAX_PATH * 2] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return length && length < sizeof full ? std::string(full) : path;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string WhatFileIs(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "no such file";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "a folder";
    const ModuleHandle module(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    return module ? "" : "not a Windows module";
}

HRESULT WhatFileIsResult(const std::string& what) {
    if (what == "a folder")
        return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    if (what == "not a Windows module")
        return HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT);
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

// --- the library and the engine ----------------------------------------------

const char* const ExportNames[] = {
#define QUENZEL_EXPORT_NAME(name, ordinal, type) #name,
    QUENZEL_EXPORT_LIST(QUENZEL_EXPORT_NAME)
#undef QUENZEL_EXPORT_NAME
};

namespace {

template <class Function>
void Bind(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

bool LoadQuenzel(Library& library, std::string& error) {
    const std::string folder = ProgramFolder();
    library.path = folder + "quenzel.dll";
    library.module.reset(LoadLibraryA(library.path.c_str()));
    if (!library.module) {
        const DWORD e = GetLastError();
        error = "cannot load " + library.path + ": " + DescribeResult(HRESULT_FROM_WIN32(e));
        if (e == ERROR_DLL_INIT_FAILED && !FileExists(folder + "quenzel.drx"))
            error +=
                "\n  quenzel.drx is not beside it: the library attaches its texts at load "
                "and refuses to load without them (docs/hosts.md)";
        else if (!FileExists(library.path))
            error += "\n  quenzel-info runs beside the library: build it (tools/quenzel.sh run)";
        return false;
    }
    HMODULE m = library.module.get();
    library.core = std::make_unique<quenzel::ModuleStateOfLoadedLibrary>(m);
    if (!library.core->Attached()) {
        error = "cannot attach quenzel.drx beside " + library.path + " for the inspection";
        return false;
    }
#define QUENZEL_INFO_BIND(name, ordinal, type) Bind(m, #name, library.name);
    QUENZEL_EXPORT_LIST(QUENZEL_INFO_BIND)
#undef QUENZEL_INFO_BIND
    return true;
}

std::string ProgIdOf(const CLSID& clsid) {
    TaskMemory<OLECHAR> progId;
    if (FAILED(ProgIDFromCLSID(clsid, progId.put())))
        return "";
    return WideToAnsi(progId.get());
}

// --- the reference engine's settings -----------------------------------------

HostSettings::~HostSettings() {
    if (!path_.empty())
        DeleteFileA(path_.c_str());
}

bool HostSettings::Write(const std::string& application, bool large, bool colour) {
    if (path_.empty()) {
        char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
        const DWORD length = GetTempPathA(MAX_PATH, folder);
        if (!length || length >= MAX_PATH || !GetTempFileNameA(folder, "qzi", 0, path))
            return false;
        path_ = path;
        SetEnvironmentVariableA(host_settings::EnvironmentVariable, path_.c_str());
    }
    const char* section = host_settings::HostSection;
    return WritePrivateProfileStringA(section, "Application", application.c_str(), path_.c_str()) &&
           WritePrivateProfileStringA(section, "LargeButtons", large ? "1" : "0", path_.c_str()) &&
           WritePrivateProfileStringA(section, "ColourButtons", colour ? "1" : "0", path_.c_str());
}

namespace {

// What the engine's JGetAppCLSID answers now; E_NOINTERFACE when it has none.
HRESULT AskEngine(const Engine& engine, CLSID& application) {
    using AppClsidFunction = HRESULT(__cdecl*)(CLSID*);
    auto query = reinterpret_cast<AppClsidFunction>(
        reinterpret_cast<void*>(GetProcAddress(engine.module.get(), "JGetAppCLSID")));
    application = GUID_NULL;
    if (!query)
        return E_NOINTERFACE;
    return query(&application);
}

std::string ApplicationSetting(const Engine& engine) {
    return engine.named ? BracedGuid(engine.application) : "";
}

// Returns -1 when --app names the application, else the exit status.
int NameApplication(const Options& options, Engine& engine) {
    if (!engine.module) {
        fprintf(stderr,
                "%s: --app needs the reference engine tarnhold.dll beside %s; there is no "
                "tarnhold.dll here (tools/quenzel.sh run builds it)\n",
                Program, Program);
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
    if (ProgIdOf(application).empty()) {
        fprintf(stderr,
                "%s: --app %s: HKCR\\CLSID\\%s\\ProgID is missing; the application branch "
                "is named by the application's ProgID\n",
                Program, options.app.c_str(), BracedGuid(application).c_str());
        return ExitFailure;
    }
    if (!engine.settings.Write(BracedGuid(application), false, false)) {
        fprintf(stderr,
                "%s: --app: cannot write the reference engine's settings file in the "
                "temporary folder\n",
                Program);
        return ExitFailure;
    }
    CLSID answer;
    const HRESULT answered = AskEngine(engine, answer);
    if (FAILED(answered) || !IsEqualGUID(answer, application)) {
        // What this engine did instead of answering the settings' application.
        std::string found;
        if (answered == E_NOINTERFACE)
            found = "this tarnhold.dll has no entry JGetAppCLSID";
        else if (FAILED(answered))
            found = "this tarnhold.dll answered " + DescribeResult(answered) +
                    " whatever its settings say: it names no application";
        else if (IsEqualGUID(answer, GUID_NULL))
            found =
                "this tarnhold.dll answered GUID_NULL whatever its settings say: it names "
                "no application";
        else
            found = "this tarnhold.dll names its application itself: " + BracedGuid(answer) +
                    (ProgIdOf(answer).empty() ? "" : " " + ProgIdOf(answer));
        fprintf(stderr,
                "%s: --app needs the reference engine tarnhold.dll beside %s, which answers "
                "the application its settings name; %s (%s engine shows all it answers)\n",
                Program, Program, found.c_str(), Typed().c_str());
        return ExitUsage;
    }
    engine.namedBy = "--app";
    return -1;
}

}  // namespace

// Returns -1 when the engine is ready, else the exit status.
int SetUpEngine(const Options& options, Engine& engine) {
    engine.module.reset(LoadLibraryA("tarnhold.dll"));
    if (!options.app.empty()) {
        const int status = NameApplication(options, engine);
        if (status >= 0)
            return status;
    }
    CLSID application;
    if (engine.module && SUCCEEDED(AskEngine(engine, application)) &&
        !IsEqualGUID(application, GUID_NULL)) {
        engine.application = application;
        engine.progId = ProgIdOf(application);
        engine.named = !engine.progId.empty();
        if (engine.namedBy.empty())
            engine.namedBy = "tarnhold.dll";
    }
    return -1;
}

void AskControl(bool& large, bool& colour) {
    large = colour = false;
    ModuleHandle control(LoadLibraryA("control.dll"));
    if (!control)
        return;
    using Answer = int(__cdecl*)();
    auto ask = [&control](const char* name) {
        auto entry =
            reinterpret_cast<Answer>(reinterpret_cast<void*>(GetProcAddress(control.get(), name)));
        return entry && entry() != 0;
    };
    large = ask("UsingLargeButtons");
    colour = ask("UsingColorButtons");
}

std::string WhatControlAnswers(HRESULT& hr) {
    int large = 0, colour = 0;
    quenzel::ButtonStyleSteps steps;
    quenzel::QueryButtonStyle(&large, &colour, "control.dll", &steps);
    hr = HRESULT_FROM_WIN32(steps.loadError ? steps.loadError : ERROR_PROC_NOT_FOUND);
    if (steps.loadError == ERROR_MOD_NOT_FOUND)
        return "there is no control.dll where the library looks";
    if (steps.loadError)
        return "control.dll does not load: " + DescribeResult(HRESULT_FROM_WIN32(steps.loadError));
    if (!steps.hasLarge || !steps.hasColour) {
        std::string missing = steps.hasLarge    ? "UsingColorButtons"
                              : steps.hasColour ? "UsingLargeButtons"
                                                : "UsingLargeButtons and UsingColorButtons";
        return "this control.dll has no entry " + missing;
    }
    hr = S_OK;
    return std::string("this control.dll answers ") + (large ? "L" : "S") + (colour ? "C" : "M") +
           " whatever the inspector names";
}

bool UseButtonStyle(Engine& engine, bool large, bool colour) {
    if (!engine.settings.Write(ApplicationSetting(engine), large, colour))
        return false;
    bool answersLarge, answersColour;
    AskControl(answersLarge, answersColour);
    return answersLarge == large && answersColour == colour;
}

void NoteApplication(const Engine& engine) {
    if (engine.named)
        return;
    const char* why = !engine.module ? "there is no tarnhold.dll beside quenzel-info.exe"
                                     : "tarnhold.dll names none";
    fprintf(stderr,
            "%s: note: no host application is named (%s): lookups use the standard "
            "registration only%s\n",
            Program, why,
            engine.module ? "; with the reference engine, --app PROGID names one" : "");
}

std::string BranchKey(const std::string& progId) {
    return "Software\\Veldastrom\\Applications\\" + progId;
}

namespace {

Json ApplicationJson(const Engine& engine) {
    Json application;
    if (engine.named)
        application.Text("progId", engine.progId)
            .Text("clsid", BracedGuid(engine.application))
            .Text("namedBy", engine.namedBy)
            .Text("branch", "HKEY_LOCAL_MACHINE\\" + BranchKey(engine.progId));
    return application;
}

}  // namespace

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

// --- finishing ---------------------------------------------------------------

int Finish(const Options& options, Json& out, const Failure* failure, int status) {
    if (options.json) {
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
            fprintf(stderr, "%s: %s: %s\n", Program, options.command.c_str(),
                    failure->what.c_str());
        else
            fprintf(stderr, "%s: %s: %s: %s\n", Program, options.command.c_str(),
                    failure->what.c_str(), DescribeResult(failure->hr).c_str());
        if (!failure->hint.empty())
            fprintf(stderr, "  %s\n", failure->hint.c_str());
    }
    fflush(stdout);
    return status;
}

int Fail(const Options& options, Json& out, HRESULT hr, const std::string& what,
         const std::string& hint) {
    Failure failure{hr, what, hint};
    return Finish(options, out, &failure, ExitFailure);
}

}  // namespace inspector
