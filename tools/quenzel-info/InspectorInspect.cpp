// quenzel-info inspect: every class the library's inspection finds in a
// macro server file, and where they came from or why there are none.
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Handles.h"
#include "Inspector.h"
#include "Inspection.h"
#include "TypeLibInspection.h"

using namespace quenzel;

namespace inspector {

namespace {

// --- what the inspection read ------------------------------------------------

// How inspect names what the inspection read, or why it found nothing to read.
struct SourceDescription {
    std::string source;       // "typeLibrary", "typeLibraryBeside", "probeObject" or ""
    std::string text;         // for people
    std::string typeLibrary;  // the file whose library was read
    std::string reason;       // why nothing can be found, when the library knows it
    ComPtr<ITypeLib> library;
};

SourceDescription Describe(SourceReport& read, const std::wstring& file) {
    SourceDescription description;
    const std::string companion = WideToAnsi(read.companion.Text());
    switch (read.source) {
    case ClassSource::TypeLibrary:
        description.source = "typeLibrary";
        description.text = "type library in the file";
        description.typeLibrary = WideToAnsi(file.c_str());
        break;
    case ClassSource::TypeLibraryBeside:
        description.source = "typeLibraryBeside";
        description.text = "type library beside the file";
        description.typeLibrary = companion;
        break;
    case ClassSource::ProbeObject:
        description.source = "probeObject";
        description.text =
            "probe object GetTypes.RARIRezaz (" + companion + " is beside the file, not read)";
        break;
    case ClassSource::None:
        // The loader tells a damaged library from a missing one no more than
        // the inspection does; a companion that is there names the difference.
        if (companion.empty())
            description.reason =
                "no type library in the file, and its name has no extension to "
                "find one beside it";
        else if (FileExists(companion))
            description.reason = "no type library in the file; " + companion +
                                 " beside it cannot be loaded (damaged or cut short)";
        else
            description.reason =
                "no type library: none in the file, none beside it as " + companion;
        break;
    }
    description.library = std::move(read.library);
    return description;
}

// The members a kind needs, as the inspection asks for them.
template <size_t Count>
std::string Quoted(const wchar_t* const (&names)[Count], const char* separator) {
    std::vector<std::string> quoted;
    for (const wchar_t* name : names)
        quoted.push_back("\"" + WideToAnsi(name) + "\"");
    return Join(quoted, separator);
}

// Why a library that loads yields nothing.
std::string EmptyReason(ITypeLib* library, DWORD kinds) {
    LibraryAttributes attr(library);
    if (SUCCEEDED(library->GetLibAttr(attr.put()))) {
        const WORD flags = attr->wLibFlags;
        if (flags & LIBFLAG_FRESTRICTED)
            return "the type library is flagged restricted: the library lists nothing from it";
        if (flags & LIBFLAG_FHIDDEN)
            return "the type library is flagged hidden: the library lists nothing from it";
    }
    int classes = 0, candidates = 0;
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        ComPtr<ITypeInfo> info;
        if (FAILED(library->GetTypeInfo(i, info.put())))
            continue;
        TypeAttributes type(info.get());
        if (FAILED(info->GetTypeAttr(type.put())))
            continue;
        if (type->typekind == TKIND_COCLASS)
            ++classes;
        if (IsCandidateClass(*type.get()))
            ++candidates;
    }
    std::vector<std::string> wanted;
    if (kinds & QUENZEL_KIND_MACRO_COMMAND)
        wanted.push_back("a command needs " + Quoted(CommandMembers, " or "));
    if (kinds & QUENZEL_KIND_ADD_IN)
        wanted.push_back("an add-in " + Quoted(AddInMembers, ", "));
    if (kinds & QUENZEL_KIND_STARTUP_DLL)
        wanted.push_back("a start-up DLL " + Quoted(StartUpMembers, ", "));
    const std::string counted =
        classes == 1
            ? std::string("1 class, ") +
                  (candidates ? "creatable and visible (or a control)" : "not creatable or hidden")
            : std::to_string(classes) + " classes, " + std::to_string(candidates) +
                  " of them creatable and visible (or controls)";
    return "the type library has " + counted + "; " + (classes == 1 ? "it lacks" : "none has") +
           " the members of the kinds asked for (" + Join(wanted, "; ") + ")";
}

// --- inspect ---------------------------------------------------------------

// What inspect found out about one server file.
struct Inspection {
    std::string path;       // the server file, as Windows names it
    std::string className;  // the ProgID or {CLSID} it was found by, if any
    HRESULT hr = S_OK;
    int pending = 0;
    std::vector<CatalogEntry> entries;
    SourceDescription source;
    std::string reason;  // why no class is listed, when that is known
    bool notModule = false;
};

// The server file the operand names: the file itself, or the server
// registered for a ProgID or {CLSID}. Returns -1 to go on, else the exit status.
int FindServerFile(const Options& options, const Library& library, Json& out,
                   Inspection& inspection) {
    const std::string& operand = options.operands[0];
    const OperandFile file = ServerFileOf(library, operand);
    inspection.path = file.path;
    inspection.className = file.className;
    if (inspection.className.empty())
        return -1;
    out.Text("class", inspection.className);
    if (FAILED(file.hr))
        return Fail(options, out, file.hr, NoServerFileText(file), NoServerFileHint);
    return -1;
}

// A file that is not there, or whose name is too long to be a server file.
// Returns -1 to go on, else the exit status.
int CheckServerFile(const Options& options, Json& out, const Inspection& inspection) {
    const std::string& operand = options.operands[0];
    const std::string& path = inspection.path;
    if (WhatFileIs(path) == "a folder")
        return Fail(options, out, WhatFileIsResult("a folder"), path + " is a folder");
    if (!FileExists(path))
        return Fail(options, out, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                    NoSuchFileText({path, inspection.className, S_OK}, operand));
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
    SourceReport read;
    inspection.hr =
        Inspect(file, options.kinds, !options.noRegister, inspection.pending, entries, &read);
    // Which kinds each class matched: the catalog does not say, so each kind
    // asked for is inspected once more on its own, without registering.
    for (DWORD kind : {QUENZEL_KIND_MACRO_COMMAND, QUENZEL_KIND_ADD_IN, QUENZEL_KIND_STARTUP_DLL}) {
        if (!(options.kinds & kind) || entries.empty())
            continue;
        int ignored = 0;
        std::vector<CatalogEntry> matched;
        Inspect(file, kind, false, ignored, matched);
        for (auto& entry : entries)
            for (const auto& other : matched)
                if (IsEqualGUID(entry.clsid, other.clsid))
                    entry.kinds.push_back(KindsText(kind));
    }
    inspection.source = Describe(read, file);
    const bool ok = SUCCEEDED(inspection.hr);
    std::string& reason = inspection.reason;
    reason = ok ? inspection.source.reason : "";
    if (entries.empty() && ok && reason.empty() && inspection.source.library)
        reason = EmptyReason(inspection.source.library.get(), options.kinds);
    if (entries.empty() && ok && reason.empty() && inspection.source.source == "probeObject")
        reason = "the probe object named no class of the kinds asked for";
    // Neither a module nor a type library: the library finds nothing in it
    // and says S_OK, the system's loader says what it is.
    if (entries.empty() && ok && inspection.source.source.empty() &&
        WhatFileIs(inspection.path) == "not a Windows module") {
        inspection.notModule = true;
        reason = "the file is not a Windows module, nor a type library";
    }
}

void AddInspection(Json& out, const Inspection& inspection) {
    out.Text("source", inspection.source.source).Text("typeLibrary", inspection.source.typeLibrary);
    out.Result("result", inspection.hr).Bool("pending", inspection.pending != 0);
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
    size_t width = 6;
    for (const auto& entry : entries)
        width = std::max(width, entry.progId.empty() ? 16 : entry.progId.size());
    printf("  %-3s %-*s %-38s %-15s %s\n", "#", static_cast<int>(width), "ProgID", "CLSID", "kinds",
           "flags");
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
    Line("result", DescribeResult(inspection.hr) +
                       (inspection.pending     ? ", registration still running"
                        : inspection.notModule ? ", but the file is not a Windows module"
                                               : ""));
    Line("classes", std::to_string(inspection.entries.size()));
    if (!inspection.entries.empty())
        PrintClassTable(inspection.entries);
    else if (!inspection.reason.empty())
        Line("why", inspection.reason);
}

// The exit status: a registration still running or a failed inspection
// fails, with what to do about it.
int FinishInspection(const Options& options, Json& out, const Inspection& inspection) {
    const HRESULT hr = inspection.hr;
    if (inspection.pending)
        return Fail(
            options, out, hr, "the server's registration process was still running after 10 s",
            "the entries found before it are listed; run inspect again when it has finished");
    if (inspection.notModule)
        return Fail(options, out, HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT),
                    inspection.path + " is not a Windows module");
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

}  // namespace

int RunInspect(const Options& options, const Library& library, Json& out) {
    if (options.operands.size() != 1)
        return UsageError(
            "inspect needs one FILE, ProgID or {CLSID} (inspect FILE [--kinds ...] "
            "[--no-register])");
    Inspection inspection;
    int status = FindServerFile(options, library, out, inspection);
    if (status >= 0)
        return status;
    if (inspection.className.empty())
        out.Null("class");  // a file: no class names it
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

}  // namespace inspector
