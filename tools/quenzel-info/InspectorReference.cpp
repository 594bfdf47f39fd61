// What several commands of quenzel-info share: the library's inspection of a
// file (linked in statically), the server file an operand names, the target
// of a reference, and the guard that keeps the library's dialogs from waiting
// on a console run.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "CommandCatalog.h"
#include "GUserText.h"
#include "Inspection.h"
#include "Inspector.h"
#include "MacroReference.h"
#include "ServerFile.h"

using namespace quenzel;

namespace inspector {

HRESULT Inspect(const std::wstring& file, DWORD kinds, bool allowRegister, int& pending,
                std::vector<CatalogEntry>& entries, SourceReport* source) {
    InspectionAnswer answer;
    const CommandCatalog& catalog = answer.catalog;
    HRESULT hr;
    try {
        hr = InspectMacroServer(
            {file.c_str(), allowRegister ? Registration::Allowed : Registration::NotAllowed, kinds,
             source},
            answer);
    } catch (const GMemoryException&) {
        hr = E_OUTOFMEMORY;
    }
    pending = answer.pending;
    catalog.ForEachEntry([&](const CatalogProgId& progId, DWORD flags, const GUID& clsid) {
        entries.push_back({progId.text, clsid, flags, {}});
        return true;
    });
    return hr;
}

std::string KindsText(DWORD kinds) {
    std::vector<std::string> names;
    if (kinds & QUENZEL_KIND_MACRO_COMMAND)
        names.push_back("command");
    if (kinds & QUENZEL_KIND_ADD_IN)
        names.push_back("addin");
    if (kinds & QUENZEL_KIND_STARTUP_DLL)
        names.push_back("startup");
    return Join(names, ",");
}

OperandFile ServerFileOf(const Library& library, const std::string& operand) {
    OperandFile file;
    file.path = WindowsPath(operand);
    if (FileExists(file.path) || operand.find_first_of("\\/") != std::string::npos)
        return file;
    const std::wstring wide = AnsiToWide(operand);
    CLSID clsid;
    if (FAILED(CLSIDFromString(wide.c_str(), &clsid)) &&
        FAILED(library.QuenzelCLSIDFromProgID(wide.c_str(), &clsid)))
        return file;
    file.className = operand;
    // The registry alone, from the class found: the text is not resolved
    // again as a reference, which might inspect a file of that name.
    char server[ServerPathSize] = {};
    try {
        file.hr = LocateServerFile(clsid, server);
    } catch (const GMemoryException&) {
        file.hr = E_OUTOFMEMORY;
    }
    if (FAILED(file.hr))
        return file;
    std::string registered = server;
    if (registered.size() >= 2 && registered.front() == '"' && registered.back() == '"')
        registered = registered.substr(1, registered.size() - 2);
    file.path = WindowsPath(registered);
    return file;
}

std::string NoSuchFileText(const OperandFile& file, const std::string& operand) {
    std::string what = "no such file " + file.path;
    if (!file.className.empty())
        what += " (the server of " + file.className + ")";
    else if (operand.find_first_of("\\/") == std::string::npos)
        what += ", and " + operand + " is no registered ProgID or {CLSID}";
    return what;
}

std::string NoServerFileText(const OperandFile& file) {
    return "no server file is registered for " + file.className;
}

const char* const NoServerFileHint = "CLSID\\{...}\\InprocServer32 or LocalServer32 names it";

std::string InformationTarget(const std::string& reference) {
    try {
        return static_cast<const char*>(quenzel::ReferenceTarget(reference.c_str()));
    } catch (const GMemoryException&) {
        return "";
    }
}

std::string RunTarget(const std::string& reference) {
    try {
        return static_cast<const char*>(ParseMacroReference(reference.c_str()).target);
    } catch (const GMemoryException&) {
        return "";
    }
}

// True when the target names something: a class by ProgID or CLSID text, or
// an existing file.
bool NamesSomething(const Library& library, const std::string& target) {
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
    if (options.dialogs || !FileExists(reference))
        return -1;
    const std::wstring file = AnsiToWide(WindowsPath(reference));
    if (file.size() >= MAX_PATH)
        return -1;
    // The look ahead never registers: only the call the user asked for may.
    int pending = 0;
    std::vector<CatalogEntry> entries;
    const HRESULT hr = Inspect(file, kinds, false, pending, entries);
    std::string what;
    if (FAILED(hr))
        what = "the file's inspection fails, so the library would show a warning box";
    else if (entries.size() > 1) {
        std::vector<std::string> names;
        for (const auto& entry : entries)
            names.push_back(entry.progId);
        what = "the file holds " + std::to_string(entries.size()) + " commands (" +
               Join(names, ", ") + "), so the library would open its list dialog";
    } else if (entries.size() == 1 && entries[0].progId.empty()) {
        what =
            "the file's command is not registered, so the library would run the server's "
            "self-registration first and warn when it fails or is still running";
    }
    if (what.empty())
        return -1;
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
    if (!reference.empty() && reference[0] == '/')
        reference = WindowsPath(reference);
    out.Text(key, reference);
    return GuardDialogs(options, out, reference, QUENZEL_KIND_MACRO_COMMAND);
}

}  // namespace inspector
