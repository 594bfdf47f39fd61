// quenzel-info check: the library's own rules (the inspection's member names
// and candidates, the catalog's ProgID limit, the record scan, the resource
// file's search, the image names, the self-registration announcement and the
// companion type library) applied to one server file, each miss reported
// with its fix.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "ClassIdentity.h"
#include "CommandCatalog.h"
#include "CommandRecord.h"
#include "GUserText.h"
#include "Handles.h"
#include "ImageNames.h"
#include "Inspection.h"
#include "Inspector.h"
#include "ModuleState.h"
#include "SelfRegistration.h"
#include "TypeLibInspection.h"
#include "TypeLibrary.h"

using namespace quenzel;

namespace inspector {

namespace {

using FunctionDescription = AttributesOf<ITypeInfo, FUNCDESC, &ITypeInfo::ReleaseFuncDesc>;
using VariableDescription = AttributesOf<ITypeInfo, VARDESC, &ITypeInfo::ReleaseVarDesc>;

struct Finding {
    std::string className;
    std::string progId;
    std::string what;
    std::string fix;
    std::string kind;
};

// One coclass of the server's type library, as the check sees it.
struct ServerClass {
    std::string name;
    GUID clsid = GUID_NULL;
    bool candidate = false;
    WORD typeFlags = 0;
    std::string progId;  // "" while not registered
    std::vector<std::string> members;
    bool command = false;
    bool listed = false;  // a command the host's list gets
};

std::string Narrow(const wchar_t* text) { return WideToAnsi(text ? text : L""); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// --- the type library ------------------------------------------------------

void AddMembersOf(ITypeInfo* info, std::vector<std::string>& members, int depth) {
    TypeAttributes attr(info);
    if (depth > 8 || FAILED(info->GetTypeAttr(attr.put())))
        return;
    auto add = [info, &members](MEMBERID id) {
        Bstr name;
        if (SUCCEEDED(info->GetDocumentation(id, name.put(), nullptr, nullptr, nullptr)))
            members.push_back(Narrow(name.get()));
    };
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FunctionDescription function(info);
        if (SUCCEEDED(info->GetFuncDesc(i, function.put())))
            add(function->memid);
    }
    for (UINT i = 0; i < attr->cVars; ++i) {
        VariableDescription variable(info);
        if (SUCCEEDED(info->GetVarDesc(i, variable.put())))
            add(variable->memid);
    }
    for (UINT i = 0; i < attr->cImplTypes; ++i) {
        HREFTYPE reference = 0;
        ComPtr<ITypeInfo> implemented;
        if (SUCCEEDED(info->GetRefTypeOfImplType(i, &reference)) &&
            SUCCEEDED(info->GetRefTypeInfo(reference, implemented.put())))
            AddMembersOf(implemented.get(), members, depth + 1);
    }
}

std::vector<std::string> RecognisedNames() {
    std::vector<std::string> names;
    for (const wchar_t* name : CommandMembers)
        names.push_back(Narrow(name));
    for (const wchar_t* name : AddInMembers)
        names.push_back(Narrow(name));
    for (const wchar_t* name : StartUpMembers)
        names.push_back(Narrow(name));
    for (const FlagMember& member : FlagMembers)
        names.push_back(Narrow(member.name));
    return names;
}

bool HasExactly(const ServerClass& server, const std::string& name) {
    return std::find(server.members.begin(), server.members.end(), name) != server.members.end();
}

struct Checker {
    std::string path;
    std::vector<Finding> findings;
    std::vector<ServerClass> classes;
    bool announcesRegistration = false;

    void Add(const ServerClass* server, const std::string& what, const std::string& fix,
             const char* kind) {
        findings.push_back(
            {server ? server->name : "", server ? server->progId : "", what, fix, kind});
    }

    void CheckMemberNames(ITypeInfo* info, const ServerClass& server);
    void CheckKinds(ITypeInfo* info, const ServerClass& server);
    void CheckClass(ITypeInfo* info, const TYPEATTR& attr);
    void CheckLibrary(ITypeLib* library);
    void CheckTypeLibraryNames(ITypeLib* library, bool embedded);
    void CheckRecords(HMODULE server);
    void CheckImages(HMODULE server, const ServerClass& command, const char* resourceFile);
};

// A member one edit away from a recognised name, or equal to it but for case.
void Checker::CheckMemberNames(ITypeInfo* info, const ServerClass& server) {
    const std::vector<std::string> recognised = RecognisedNames();
    bool command = false;  // either name makes a command, so the other one is no miss
    for (const wchar_t* name : CommandMembers)
        command = command || HasExactly(server, Narrow(name));
    for (const std::string& member : server.members) {
        if (std::find(recognised.begin(), recognised.end(), member) != recognised.end())
            continue;
        for (const std::string& name : recognised) {
            const bool commandName =
                name == Narrow(CommandMembers[0]) || name == Narrow(CommandMembers[1]);
            if (HasExactly(server, name) || (commandName && command))
                continue;
            const bool caseOnly = Lower(member) == Lower(name);
            if (!caseOnly && EditDistance(member, name) != 1)
                continue;
            const std::wstring wide = AnsiToWide(name);
            std::string what =
                "member " + Quoted(member) +
                (caseOnly ? " differs only in case from " : " is one edit away from ") +
                Quoted(name);
            what += HasMember(info, wide.c_str())
                        ? ": the library counts it only because type-library names compare "
                          "without regard to case"
                        : ": the library does not count it";
            Add(&server, what, "rename it " + Quoted(name), "memberName");
        }
    }
}

// A kind with some of its members but not all. Install and UnInstall belong
// to both the add-in and the start-up DLL: members a complete kind explains
// say nothing, and of the partial kinds only the nearest is reported.
void Checker::CheckKinds(ITypeInfo* info, const ServerClass& server) {
    struct Kind {
        const char* label;
        const char* noun;
        const wchar_t* const* names;
        size_t count;
    };
    const Kind kinds[] = {{"an add-in", "add-in", AddInMembers, 5},
                          {"a start-up DLL", "start-up DLL", StartUpMembers, 3}};
    std::vector<std::string> explained;
    for (const Kind& kind : kinds) {
        bool all = true;
        for (size_t i = 0; i < kind.count; ++i)
            all = HasMember(info, kind.names[i]) && all;
        if (all)
            for (size_t i = 0; i < kind.count; ++i)
                explained.push_back(Narrow(kind.names[i]));
    }
    const Kind* nearest = nullptr;
    double nearestShare = 0;
    for (const Kind& kind : kinds) {
        size_t present = 0, unexplained = 0;
        for (size_t i = 0; i < kind.count; ++i) {
            if (!HasMember(info, kind.names[i]))
                continue;
            ++present;
            if (std::find(explained.begin(), explained.end(), Narrow(kind.names[i])) ==
                explained.end())
                ++unexplained;
        }
        const double share = static_cast<double>(present) / kind.count;
        if (present < kind.count && unexplained > 0 && share > nearestShare) {
            nearest = &kind;
            nearestShare = share;
        }
    }
    if (!nearest)
        return;
    std::vector<std::string> has, missing, all;
    for (size_t i = 0; i < nearest->count; ++i) {
        const std::string name = Quoted(Narrow(nearest->names[i]));
        all.push_back(name);
        (HasMember(info, nearest->names[i]) ? has : missing).push_back(name);
    }
    Add(&server,
        std::string("has ") + Join(has, ", ") + " of " + nearest->label + " but not " +
            Join(missing, ", ") + ": it is no " + nearest->noun,
        "add " + Join(missing, ", ") + " (" + nearest->label + " needs all of " + Join(all, ", ") +
            ")",
        "incompleteKind");
}

void Checker::CheckClass(ITypeInfo* info, const TYPEATTR& attr) {
    ServerClass server;
    Bstr name;
    info->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr);
    server.name = Narrow(name.get());
    server.clsid = attr.guid;
    server.candidate = IsCandidateClass(attr);
    server.typeFlags = attr.wTypeFlags;
    AddMembersOf(info, server.members, 0);
    {
        TaskMemory<OLECHAR> progId;
        if (SUCCEEDED(ProgIdFromClassId(&attr.guid, progId.put())) && progId)
            server.progId = Narrow(progId.get());
    }
    for (const wchar_t* member : CommandMembers)
        server.command = server.command || HasMember(info, member);
    bool addIn = true, startUp = true;
    for (const wchar_t* member : AddInMembers)
        addIn = HasMember(info, member) && addIn;
    for (const wchar_t* member : StartUpMembers)
        startUp = HasMember(info, member) && startUp;

    const size_t before = findings.size();
    CheckMemberNames(info, server);
    CheckKinds(info, server);
    const bool meant = server.command || addIn || startUp || findings.size() > before;
    if (!meant)
        return;

    if (!server.candidate) {
        const bool hidden = attr.wTypeFlags & TYPEFLAG_FHIDDEN;
        Add(&server,
            std::string("the class is ") + (hidden ? "hidden" : "not creatable") +
                ", and no control: the library never lists it",
            hidden ? "drop [hidden] from the coclass (or make it a [control])"
                   : "drop [noncreatable] from the coclass (or make it a [control])",
            "notListed");
    } else if (server.progId.empty()) {
        if (announcesRegistration)
            fprintf(stderr,
                    "quenzel-info: note: %s is not registered yet; the library runs the file's "
                    "DllRegisterServer when it first inspects it\n",
                    server.name.c_str());
        else
            Add(&server,
                "the class " + BracedGuid(server.clsid) +
                    " is not registered, and the file announces no \"OLESelfRegister\", so "
                    "the library cannot register it",
                "register it (regsvr32 the file), or add a VALUE \"OLESelfRegister\" to the "
                "version resource's one string block",
                "notRegistered");
    } else if (static_cast<int>(server.progId.size()) >= CatalogProgIdSize) {
        Add(&server,
            "the ProgID has " + std::to_string(server.progId.size()) +
                " characters: the library skips a ProgID of 40 or more without a word",
            "shorten the library or coclass name to a ProgID of at most 39 characters",
            "progIdTooLong");
    } else {
        server.listed = server.command;
    }
    classes.push_back(server);
}

void Checker::CheckLibrary(ITypeLib* library) {
    LibraryAttributes libAttr(library);
    if (SUCCEEDED(library->GetLibAttr(libAttr.put())) &&
        (libAttr->wLibFlags & (LIBFLAG_FRESTRICTED | LIBFLAG_FHIDDEN)))
        Add(nullptr,
            "the type library is flagged restricted or hidden: the library lists "
            "none of its classes",
            "drop [restricted] and [hidden] from the library", "libraryHidden");
    for (UINT index = 0; index < library->GetTypeInfoCount(); ++index) {
        ComPtr<ITypeInfo> info;
        if (FAILED(library->GetTypeInfo(index, info.put())))
            continue;
        TypeAttributes attr(info.get());
        if (SUCCEEDED(info->GetTypeAttr(attr.put())) && attr->typekind == TKIND_COCLASS)
            CheckClass(info.get(), *attr.get());
    }
}

// A .tlb beside the file that describes its library (or any, when the file
// has none) under another name than the one the library looks for.
void Checker::CheckTypeLibraryNames(ITypeLib* library, bool embedded) {
    GUserText companion;
    const std::wstring wide = AnsiToWide(path);
    const std::string expected =
        CompanionTypeLibraryName(wide.c_str(), companion) ? Narrow(companion.Text()) : "";
    GUID libraryId = GUID_NULL;
    if (library) {
        LibraryAttributes attr(library);
        if (SUCCEEDED(library->GetLibAttr(attr.put())))
            libraryId = attr->guid;
    }
    const std::string folder = FolderOf(path);
    WIN32_FIND_DATAA found;
    FileSearch search(FindFirstFileA((folder + "*.tlb").c_str(), &found));
    if (!search)
        return;
    do {
        const std::string beside = folder + found.cFileName;
        if (_stricmp(beside.c_str(), expected.c_str()) == 0)
            continue;
        ComPtr<ITypeLib> other;
        const std::wstring name = AnsiToWide(beside);
        if (FAILED(LoadTypeLibrary(name.c_str(), other)))
            continue;
        LibraryAttributes attr(other.get());
        if (library &&
            (FAILED(other->GetLibAttr(attr.put())) || !IsEqualGUID(attr->guid, libraryId)))
            continue;
        // The companion lies in the file's own folder.
        const std::string looked = expected.empty()
                                       ? std::string("none (the file's name has no extension)")
                                       : expected.substr(folder.size());
        Add(nullptr,
            std::string(found.cFileName) +
                " beside the file describes its classes, but the "
                "library looks only for " +
                looked + (embedded ? " (and reads the type library in the file first)" : ""),
            expected.empty() ? "give the server file an extension" : "name it " + looked,
            "typeLibraryName");
    } while (FindNextFileA(search.get(), &found));
}

// Where a bare resource-file name is looked for: the folder of quenzel.dll.
std::string LibraryFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("quenzel.dll"), path, MAX_PATH);
    return FolderOf(path);
}

// --- the string table ----------------------------------------------------------

BOOL CALLBACK AddStringBlock(HMODULE, LPCSTR, LPSTR name, LONG_PTR blocks) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<UINT>*>(blocks)->push_back(
            static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

std::string FieldBefore(const std::string& text) {
    return text.substr(0, text.find_first_of(";,"));
}

// The colour field of a record: everything after its fourth separator.
std::string ColourField(const std::string& record) {
    size_t at = 0;
    for (int separators = 0; separators < 4; ++separators) {
        at = record.find_first_of(";,", at);
        if (at == std::string::npos)
            return "";
        ++at;
    }
    return record.substr(at);
}

bool WellFormedColour(const std::string& text) {
    std::string t = Lower(text);
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    if (t.compare(0, 4, "rgb(") == 0) {
        int r = -1, g = -1, b = -1;
        char close = 0, rest = 0;
        return sscanf(t.c_str(), "rgb(%d,%d,%d%c%c", &r, &g, &b, &close, &rest) == 4 &&
               close == ')' && r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255;
    }
    if (t.compare(0, 2, "0x") == 0)
        t = t.substr(2);
    return !t.empty() && t.size() <= 8 &&
           t.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void Checker::CheckRecords(HMODULE server) {
    std::vector<UINT> blocks;
    EnumResourceNamesA(server, MAKEINTRESOURCEA(6), AddStringBlock,
                       reinterpret_cast<LONG_PTR>(&blocks));
    std::vector<UINT> ids;
    for (UINT block : blocks)
        for (UINT i = 0; i < 16; ++i) {
            char text[RecordTextSize];
            const UINT id = (block - 1) * 16 + i;
            if (id && LoadStringA(server, id, text, RecordTextSize) > 0)
                ids.push_back(id);
        }
    std::sort(ids.begin(), ids.end());
    UINT gap = 1;
    while (std::binary_search(ids.begin(), ids.end(), gap))
        ++gap;
    for (UINT id : ids) {
        if (id < gap)
            continue;
        char text[RecordTextSize];
        LoadStringA(server, id, text, RecordTextSize);
        const std::string record = text;
        const std::string name = FieldBefore(record);
        if (name == record || name.empty() || name.find(' ') != std::string::npos ||
            name.find('.') == std::string::npos)
            continue;
        ServerClass named;
        named.progId = name;
        for (const ServerClass& known : classes)
            if (_stricmp(known.progId.c_str(), name.c_str()) == 0)
                named = known;
        Add(&named,
            "the record at string " + std::to_string(id) + " comes after the gap at string " +
                std::to_string(gap) +
                ": the library stops at the first missing string and never "
                "reads it",
            "number the records from string 1 on without a gap (make it string " +
                std::to_string(gap) + ")",
            "recordAfterGap");
    }

    for (const ServerClass& command : classes) {
        if (!command.listed)
            continue;
        char resourceFile[RecordFieldSize] = "", statusText[RecordFieldSize] = "",
             tooltipText[RecordFieldSize] = "";
        LONG statusId = DefaultStatusId, tooltipId = DefaultTooltipId, colour = -1;
        RecordFields fields{resourceFile, statusText, tooltipText, statusId, tooltipId, colour};
        const int resourceLength = FindCommandRecord(server, command.progId.c_str(), fields);
        statusId = fields.statusId;
        tooltipId = fields.tooltipId;
        colour = fields.colour;
        std::string record;
        for (UINT id = 1; id < gap; ++id) {
            char text[RecordTextSize];
            LoadStringA(server, id, text, RecordTextSize);
            if (_stricmp(FieldBefore(text).c_str(), command.progId.c_str()) == 0 &&
                strpbrk(text, ";,")) {
                record = text;
                break;
            }
        }
        if (!record.empty()) {
            const std::string colourText = ColourField(record);
            if (colourText.find_first_not_of(" \t") != std::string::npos &&
                !WellFormedColour(colourText)) {
                char read[64] = "no colour";
                if (colour != -1)
                    snprintf(read, sizeof read, "0x%06lX", static_cast<unsigned long>(colour));
                Add(&command,
                    "the colour field " + Quoted(colourText) +
                        " of its record does not parse: "
                        "the library reads " +
                        read +
                        (colourText.find_first_of(";,") != std::string::npos
                             ? " (a ';' or ',' in a text parts the fields)"
                             : ""),
                    "write rgb(r,g,b) or a hexadecimal COLORREF 0x00bbggrr (0080ff is orange)",
                    "recordColour");
            }
            for (const auto& field :
                 {std::make_pair("status", statusId), std::make_pair("tooltip", tooltipId)})
                if (field.second > 0 && resourceLength == 0)
                    Add(&command,
                        std::string("the ") + field.first +
                            " field of its record is the string ID " +
                            std::to_string(field.second) +
                            ", but the record names no resource file: the library ignores it",
                        "give the text itself, or name the resource file that holds string " +
                            std::to_string(field.second),
                        "recordFields");
        }
        ModuleHandle attached;
        if (resourceLength > 0) {
            attached.reset(AttachServerResourceFile(resourceFile));
            if (!attached) {
                char language[8];
                snprintf(language, sizeof language, "%04X", GetUserDefaultUILanguage());
                const std::string folder =
                    FolderOf(resourceFile).empty() ? LibraryFolder() : FolderOf(resourceFile);
                const std::string bare =
                    std::string(resourceFile).substr(FolderOf(resourceFile).size());
                Add(&command,
                    "its record names the resource file " + Quoted(resourceFile) +
                        ", which is not where the library looks: " + folder + language + "\\" +
                        bare + ", " + folder + bare + ", then the DLL search",
                    "install " + bare + " in " + folder + " (beside quenzel.dll) or in its " +
                        language + " folder",
                    "resourceFile");
            }
        }
        CheckImages(server, command, attached ? resourceFile : nullptr);
    }
}

// --- images --------------------------------------------------------------

bool HasBitmap(HMODULE module, const char* name) {
    return module && FindResourceA(module, name, MAKEINTRESOURCEA(2)) != nullptr;
}

void Checker::CheckImages(HMODULE server, const ServerClass& command, const char* resourceFile) {
    ModuleHandle resource;
    if (resourceFile)
        resource.reset(AttachServerResourceFile(resourceFile));
    const GUserText progId(command.progId.c_str(), 0, 0);
    const char* plain = progId;
    const bool plainFound = HasBitmap(resource.get(), plain) || HasBitmap(server, plain);
    static const struct {
        int large;
        int colour;
        const char* style;
        const char* text;
    } styles[] = {{0, 0, "SM", "small monochrome"},
                  {0, 1, "SC", "small colour"},
                  {1, 0, "LM", "large monochrome"},
                  {1, 1, "LC", "large colour"}};
    for (const auto& style : styles) {
        const GUserText styled = StyledImageName(progId, style.large, style.colour);
        const char* name = styled;
        if (HasBitmap(resource.get(), name) || HasBitmap(server, name))
            continue;
        Add(&command,
            std::string("no bitmap ") + name + " for " + style.style + " (" + style.text +
                " buttons): " +
                (plainFound ? "the library falls back to the plain name " + command.progId
                            : "the plain name " + command.progId + " is missing too: no image"),
            std::string("add a bitmap named ") + name + " to " +
                (resourceFile ? std::string("its resource file ") + resourceFile : "the server"),
            "image");
    }
}

// --- the command ------------------------------------------------------------

const HRESULT MissingFile = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The one kind of failure check has: no server file to read (none there, or
// none registered for the class).
struct CheckFailure {
    std::string what;
    HRESULT hr = MissingFile;
    std::string hint;
};

int Finish(bool json, Json& out, const std::vector<Finding>& findings,
           const CheckFailure& failure = {}) {
    const std::string& error = failure.what;
    const bool ok = findings.empty() && error.empty();
    if (json) {
        std::vector<Json> items;
        for (const Finding& finding : findings) {
            Json item;
            item.Text("class", finding.className)
                .Text("progId", finding.progId)
                .Text("what", finding.what)
                .Text("fix", finding.fix)
                .Text("kind", finding.kind);
            items.push_back(item);
        }
        out.ObjectList("findings", items).Bool("ok", ok);
        if (error.empty())
            out.Null("error");
        else
            // The shape of every command's error.
            out.Object("error", Json()
                                    .Text("what", error)
                                    .Text("hresult", HexResult(failure.hr))
                                    .Text("name", ResultName(failure.hr))
                                    .Text("message", SystemText(failure.hr))
                                    .Text("hint", failure.hint));
        printf("%s\n", out.Str().c_str());
    } else if (!error.empty()) {
        fprintf(stderr, "quenzel-info: check: %s\n", error.c_str());
        if (!failure.hint.empty())
            fprintf(stderr, "  %s\n", failure.hint.c_str());
    } else {
        Line("findings", findings.empty() ? "none: the server follows the host's conventions"
                                          : std::to_string(findings.size()));
        for (const Finding& finding : findings) {
            std::string subject = finding.className.empty() ? "(file)" : finding.className;
            if (!finding.progId.empty() && finding.progId != finding.className)
                subject += " " + finding.progId;
            printf("\n%s [%s]\n  %s\n  fix: %s\n", subject.c_str(), finding.kind.c_str(),
                   finding.what.c_str(), finding.fix.c_str());
        }
    }
    fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace

// Checks the one operand, a server file or a registered ProgID or {CLSID};
// out holds the members before "file". Exit status 0 clean, 1 findings (or
// a failure), 2 usage.
int RunCheck(const Options& options, const Library& loaded, Json& out) {
    const std::vector<std::string>& operands = options.operands;
    const bool json = options.json;
    if (operands.size() != 1) {
        fprintf(stderr,
                "quenzel-info: check needs one FILE, ProgID or {CLSID} (check FILE|PROGID)\n");
        return 2;
    }
    Checker checker;
    const OperandFile file = ServerFileOf(loaded, operands[0]);
    checker.path = file.path;
    if (!file.className.empty() && FAILED(file.hr)) {
        out.Null("file");
        return Finish(json, out, {}, {NoServerFileText(file), file.hr, NoServerFileHint});
    }
    out.Text("file", checker.path);
    if (!json)
        Line("file", checker.path);
    if (!FileExists(checker.path))
        return Finish(json, out, {}, {NoSuchFileText(file, operands[0]), MissingFile, ""});

    bool declared = false;
    checker.announcesRegistration =
        DeclaresSelfRegistration(checker.path.c_str(), declared) == S_OK && declared;
    const std::wstring wide = AnsiToWide(checker.path);
    ComPtr<ITypeLib> library;
    bool embedded = SUCCEEDED(LoadTypeLibrary(wide.c_str(), library));
    if (!embedded) {
        GUserText companion;
        if (CompanionTypeLibraryName(wide.c_str(), companion))
            LoadTypeLibrary(companion.Text(), library);
    }
    if (library)
        checker.CheckLibrary(library.get());
    else
        checker.Add(nullptr, "no type library: none in the file, none beside it",
                    "embed it as 1 TYPELIB, or put it beside the file as its name with .tlb",
                    "typeLibrary");
    checker.CheckTypeLibraryNames(library.get(), embedded);

    // As data: the check reads resources and runs none of the server's code.
    ModuleHandle server(LoadLibraryExA(checker.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (server)
        checker.CheckRecords(server.get());
    else
        fprintf(stderr, "quenzel-info: note: the file's resources cannot be read: %s\n",
                DescribeResult(HRESULT_FROM_WIN32(GetLastError())).c_str());
    return Finish(json, out, checker.findings);
}

}  // namespace inspector
