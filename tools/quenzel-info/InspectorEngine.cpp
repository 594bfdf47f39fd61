// quenzel-info engine: a host's engine and control library, loaded by the
// library's own code as it loads them, and what each of their entries
// answers.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ButtonStyle.h"
#include "HostEngine.h"
#include "Inspector.h"

namespace inspector {

namespace {

struct Problem {
    HRESULT hr;
    std::string what;
};

std::string ModulePath(HMODULE module) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length && length < MAX_PATH ? std::string(path) : std::string();
}

// Where a library that did not load was looked for.
std::string NotLoadedText(const std::string& file, bool inFolder, DWORD error,
                          const char* missing) {
    if (missing && missing[0])
        return "it imports " + std::string(missing) + ", which is not found";
    if (error == ERROR_MOD_NOT_FOUND && inFolder && !FileExists(file))
        return "there is no such file";
    if (error == ERROR_MOD_NOT_FOUND && !inFolder)
        return "not found where LoadLibraryA looks (this program's folder, the system "
               "folders, PATH)";
    return DescribeResult(HRESULT_FROM_WIN32(error));
}

Json LoadJson(const std::string& file, bool loaded, DWORD error, const char* missing) {
    Json load;
    load.Text("file", file).Bool("loaded", loaded);
    if (loaded)
        load.Null("loadResult");
    else
        load.Result("loadResult", HRESULT_FROM_WIN32(error));
    if (missing && missing[0])
        load.Text("missingImport", missing);
    else
        load.Null("missingImport");
    return load;
}

// The engine: its load, JGetAppCLSID and the image function.
void ReportEngine(const std::string& file, bool inFolder, Json& out, std::vector<Problem>& problems,
                  bool text) {
    ModuleHandle module;
    CLSID application = GUID_NULL;
    quenzel::EngineSteps steps;
    const HRESULT hr = quenzel::QueryHostApplication(module, &application, file.c_str(), &steps);
    const bool loaded = static_cast<bool>(module);
    const std::string path = loaded ? ModulePath(module.get()) : file;
    Json engine = LoadJson(path, loaded, steps.loadError, steps.missingImport);

    Json query;
    query.Bool("found", steps.hasQuery);
    std::string queryLine;
    if (!loaded) {
        const std::string why = NotLoadedText(file, inFolder, steps.loadError, steps.missingImport);
        problems.push_back({HRESULT_FROM_WIN32(steps.loadError), "tarnhold.dll: " + why});
        if (text) {
            Line("engine",
                 path + ": not loaded, " + DescribeResult(HRESULT_FROM_WIN32(steps.loadError)));
            if (steps.missingImport[0] || why.find("not found where") == 0)
                Line("", why);
        }
        queryLine = "not asked: no engine";
    } else if (text) {
        Line("engine", path);
    }
    const bool names = quenzel::IdentifiesApplication(hr, application);
    const std::string progId = names ? ProgIdOf(application) : "";
    if (loaded && !steps.hasQuery) {
        problems.push_back({E_FAIL, "tarnhold.dll has no entry JGetAppCLSID"});
        queryLine = "missing: the library takes it as E_FAIL, no application";
    } else if (steps.hasQuery && FAILED(steps.answer)) {
        problems.push_back({steps.answer, "JGetAppCLSID answered a failure"});
        queryLine = "answered " + DescribeResult(steps.answer) + ": it names no application";
    } else if (steps.hasQuery && !names) {
        problems.push_back({hr, "JGetAppCLSID answered GUID_NULL"});
        queryLine = "answered " + HexResult(hr) + " with GUID_NULL: it names no application";
    } else if (names && progId.empty()) {
        problems.push_back({REGDB_E_CLASSNOTREG, "the application " + BracedGuid(application) +
                                                     " that JGetAppCLSID names has no ProgID"});
        queryLine = "answered " + HexResult(hr) + " with " + BracedGuid(application) +
                    ", which has no ProgID (HKCR\\CLSID\\" + BracedGuid(application) +
                    "\\ProgID): no application branch";
    } else if (names) {
        queryLine = "answered " + HexResult(hr) + " with " + BracedGuid(application) + " " +
                    progId + ": the branch HKEY_LOCAL_MACHINE\\" + BranchKey(progId);
    }
    if (steps.hasQuery)
        query.Result("result", steps.answer);
    else
        query.Null("result");
    if (steps.hasQuery && !IsEqualGUID(application, GUID_NULL))
        query.Text("clsid", BracedGuid(application));
    else
        query.Null("clsid");
    if (!progId.empty())
        query.Text("progId", progId);
    else
        query.Null("progId");
    query.Bool("namesApplication", names && !progId.empty());
    engine.Object("appClsid", query);

    const bool image =
        loaded && GetProcAddress(module.get(), MAKEINTRESOURCEA(quenzel::EngineImageOrdinal));
    Json imageFunction;
    imageFunction.Number("ordinal", quenzel::EngineImageOrdinal).Bool("found", image);
    engine.Object("imageFunction", imageFunction);
    if (loaded && !image)
        problems.push_back({HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND),
                            "tarnhold.dll has no function at ordinal 2025"});
    out.Object("engine", engine);
    if (text) {
        Line("JGetAppCLSID", queryLine);
        Line("image function", !loaded ? "not looked for: no engine"
                               : image ? "ordinal 2025 found"
                                       : "ordinal 2025 missing: no button images");
    }
}

// The control library: its load and the two button entries.
void ReportControl(const std::string& file, bool inFolder, Json& out,
                   std::vector<Problem>& problems, bool text) {
    // Held for the path it was found at; the library's own load then finds it loaded.
    const ModuleHandle held(quenzel::LoadHostLibrary(file.c_str()));
    const DWORD heldError = held ? 0 : GetLastError();
    const std::string path = held ? ModulePath(held.get()) : file;
    int large = 0, colour = 0;
    quenzel::ButtonStyleSteps steps;
    quenzel::QueryButtonStyle(&large, &colour, file.c_str(), &steps);
    const bool loaded = held && !steps.loadError;
    Json control = LoadJson(path, loaded, held ? steps.loadError : heldError, nullptr);
    if (!loaded) {
        const DWORD error = held ? steps.loadError : heldError;
        const std::string why = NotLoadedText(file, inFolder, error, nullptr);
        problems.push_back({HRESULT_FROM_WIN32(error), "control.dll: " + why});
        if (text) {
            Line("control", path + ": not loaded, " + DescribeResult(HRESULT_FROM_WIN32(error)));
            if (why.find("not found where") == 0)
                Line("", why);
        }
    } else if (text) {
        Line("control", path);
    }
    struct Entry {
        const char* name;
        const char* key;
        const char* label;
        bool found;
        int answer;
        const char* otherwise;
    } const entries[] = {
        {"UsingLargeButtons", "usingLargeButtons", "large buttons", steps.hasLarge,
         steps.largeAnswer, "small"},
        {"UsingColorButtons", "usingColorButtons", "colour buttons", steps.hasColour,
         steps.colourAnswer, "monochrome"},
    };
    for (const Entry& entry : entries) {
        Json item;
        item.Bool("found", entry.found);
        if (entry.found)
            item.Number("answer", entry.answer);
        else
            item.Null("answer");
        control.Object(entry.key, item);
        if (loaded && !entry.found)
            problems.push_back({HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND),
                                "control.dll has no entry " + std::string(entry.name)});
        if (text)
            Line(entry.label,
                 !loaded
                     ? std::string("not asked: no control library, ") + entry.otherwise + " buttons"
                 : entry.found
                     ? std::string(entry.name) + " answered " + std::to_string(entry.answer)
                     : std::string(entry.name) + " missing: " + entry.otherwise + " buttons");
    }
    const std::string style = std::string(large ? "L" : "S") + (colour ? "C" : "M");
    const std::string styleText =
        std::string(large ? "large " : "small ") + (colour ? "colour" : "monochrome") + " buttons";
    control.Text("style", style).Text("styleText", styleText);
    out.Object("control", control);
    if (text)
        Line("button style", style + " (" + styleText + ")");
}

}  // namespace

int RunEngine(const Options& options, Json& out) {
    if (options.operands.size() > 1)
        return UsageError("engine takes at most one FOLDER");
    std::string folder;
    if (!options.operands.empty()) {
        folder = WindowsPath(options.operands[0]);
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            out.Text("folder", folder);
            return Fail(options, out, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
                        folder + " is no folder");
        }
        if (folder.back() != '\\')
            folder += '\\';
        out.Text("folder", folder);
    } else {
        out.Null("folder");
    }
    const bool inFolder = !folder.empty();
    const bool text = !options.json;
    std::vector<Problem> problems;
    ReportEngine(folder + "tarnhold.dll", inFolder, out, problems, text);
    ReportControl(folder + "control.dll", inFolder, out, problems, text);
    if (problems.empty())
        return Finish(options, out, nullptr, ExitOk);
    std::vector<std::string> what;
    for (const Problem& problem : problems)
        what.push_back(problem.what);
    return Fail(options, out, problems.front().hr, Join(what, "; "),
                "the library takes an engine or control library that does not answer as none: "
                "no application branch, no button images, small monochrome buttons");
}

}  // namespace inspector
