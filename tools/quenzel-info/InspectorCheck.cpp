// quenzel-info check: the library's own rules (the inspection's member names
// and candidates, the catalog's ProgID limit, the record scan, the resource
// file's search, the image names, the self-registration announcement and the
// companion type library) applied to one server file, each miss reported
// with its fix. The classes' ProgIDs and servers come from what the file's
// own registration would write (harvested without writing it), or with
// --registered from the registry as it stands.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ClassIdentity.h"
#include "CommandCatalog.h"
#include "CheckHarvest.h"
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

// One miss as Finish prints it. A finding about the whole file leaves className and progId empty,
// and a finding about a record can carry a progId with no className. kind must be spelled as in
// FindingKinds, because waivers are matched against it by exact text.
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
    // What IsCandidateClass says of the coclass's attributes. When it is false, CheckClass reports
    // notListed and asks nothing further about the ProgID.
    bool candidate = false;
    WORD typeFlags = 0;
    std::string progId;  // "" while not registered
    // Points into the Harvest that RunCheck owns and is never freed here. It stays null with
    // --registered, when the registration did not run, and when the registration wrote nothing for
    // this CLSID. CheckClass tells "no ProgID" from "nothing" by it.
    const HarvestedClass* harvested = nullptr;
    // Names from the coclass and all the interfaces below it, in the spelling of the type library.
    // HasExactly and the edit distance need that spelling, since HasMember's lookup disregards
    // case.
    std::vector<std::string> members;
    bool command = false;
    bool listed = false;  // a command the host's list gets
};

// A null name becomes an empty string, so a type library entry without a name can be handled like
// any other text.
std::string Narrow(const wchar_t* text) { return WideToAnsi(text ? text : L""); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The cast to unsigned char matters: tolower accepts only EOF and unsigned char values, and an
// ANSI letter above 127 is negative where char is signed.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The trailing separator is kept, so folder + name is again a path and cutting folder.size()
// characters off a path leaves the bare name. "C:\\srv\\a.dll" gives "C:\\srv\\", and "a.dll"
// gives "", which then stands for the current folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Levenshtein distance, kept in a single row instead of a full table. After round i, row[j] is the
// cost of turning the first i characters of a into the first j of b. "Instal" against "Install"
// gives 1 and "install" against "Install" also gives 1, since case counts as a difference.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // The value up and to the left would be lost once row[j - 1] is overwritten, so it is
        // carried along in diagonal. It starts as the old row[0], which must be read before row[0]
        // becomes i.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            // The cheapest of dropping a character of a, inserting one of b, or replacing one,
            // where the replacement costs nothing if the two characters are equal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// --- the type library ------------------------------------------------------

void AddMembersOf(ITypeInfo* info, std::vector<std::string>& members, int depth) {
    TypeAttributes attr(info);
    // The depth limit ends the walk at the ninth level, so a type library whose interfaces refer
    // to each other in a circle cannot recurse for ever. A type whose attributes cannot be read
    // adds no names, and the check goes on without them.
    if (depth > 8 || FAILED(info->GetTypeAttr(attr.put())))
        return;
    // The member ID is turned into its name through the same type info that described it. A member
    // whose name cannot be had is left out.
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
    // A coclass has no functions of its own: its names come from the interfaces it implements, and
    // theirs in turn from the interfaces they derive from. That is why the walk recurses here and
    // does not stop at the first level.
    for (UINT i = 0; i < attr->cImplTypes; ++i) {
        HREFTYPE reference = 0;
        ComPtr<ITypeInfo> implemented;
        if (SUCCEEDED(info->GetRefTypeOfImplType(i, &reference)) &&
            SUCCEEDED(info->GetRefTypeInfo(reference, implemented.put())))
            AddMembersOf(implemented.get(), members, depth + 1);
    }
}

// Gathers the names from the same tables that HasMember is asked about elsewhere in the check, so
// a name added to one of those tables is also covered by the spelling check.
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

// Case counts here, unlike in HasMember. CheckMemberNames relies on the difference: a class with
// "install" does not have "Install" exactly and is therefore still reported.
bool HasExactly(const ServerClass& server, const std::string& name) {
    return std::find(server.members.begin(), server.members.end(), name) != server.members.end();
}

// Every kind of finding, as --ignore names them.
const char* const FindingKinds[] = {
    "memberName",   "incompleteKind", "progIdTooLong",    "notListed",  "notRegistered",
    "registration", "notLoadable",    "otherPointerSize", "serverFile", "recordColour",
    "recordFields", "recordAfterGap", "resourceFile",     "image",      "typeLibraryName",
    "typeLibrary",  "libraryHidden",  "imageSize",        "noRecord",   "recordName"};

// A waiver: every finding of a kind, or of a kind and one class's ProgID.
struct Waiver {
    std::string text;  // as given
    std::string kind;
    std::string progId;  // "" for every class
    bool used = false;
};

// A class of the type library the check could not look at, and why.
struct Unchecked {
    std::string className;
    std::string why;
};

// Used to build the key for the harvested classes, so that the case of the hexadecimal digits in a
// GUID does not decide whether a class is found.
std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// The file a path names, in one spelling, for comparing two paths.
std::string SameFileSpelling(const std::string& path) {
    char full[MAX_PATH] = {}, longName[MAX_PATH] = {};
    if (!GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr))
        return Lower(path);
    if (!GetLongPathNameA(full, longName, MAX_PATH))
        return Lower(full);
    return Lower(longName);
}

// The state of one check, filled in a fixed order. RunCheck sets the path, the flags and the
// registration's outcome first, CheckLibrary then fills classes and allClasses from them,
// CheckRecords compares the records with those lists, and Finish reads the result. Running a step
// earlier gives it empty lists and so fewer findings, without any error.
struct Checker {
    std::string path;
    std::vector<Finding> findings;
    // The classes that go on to the record and image checks: those that form a command, an add-in
    // or a start-up DLL, or whose member names raised a finding. Of these, CheckRecords looks up
    // records and images just for the ones marked listed.
    std::vector<ServerClass> classes;
    std::vector<Unchecked> unchecked;
    // Counts each coclass CheckClass sees, meant for the host or not. Finish subtracts the
    // unchecked ones from it.
    int typeLibraryClasses = 0;
    bool announcesRegistration = false;
    bool registered = false;           // --registered: read the registry as it stands
    const Harvest* harvest = nullptr;  // else what the registration wrote, when it ran
    std::string registrationText;      // what the registration did, for the summary
    std::vector<Waiver> waivers;
    bool noNotes = false;
    bool loadable = true;                 // a host of this pointer size can load the file
    std::vector<ServerClass> allClasses;  // every coclass, meant as a command or not

    // Not a finding, yet it has consequences: an entry here lowers the count of checked classes
    // and makes Finish answer "not ok" with status 1. CheckClass calls it at most once for a
    // class, which keeps that count from going below zero.
    void Skip(const ServerClass& server, const std::string& why) {
        unchecked.push_back({server.name, why});
    }

    // A null server marks a finding of the file as a whole, shown as "(file)". The names are
    // copied, so the caller's ServerClass may be a temporary.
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
        // A member spelled exactly like a recognised name is no typing error, even if it is also
        // close to another recognised name.
        if (std::find(recognised.begin(), recognised.end(), member) != recognised.end())
            continue;
        for (const std::string& name : recognised) {
            // Looks at the first two entries of CommandMembers. A third command name in that table
            // would have to be added to this test, or a class that already is a command would be
            // told of a near miss for it.
            const bool commandName =
                name == Narrow(CommandMembers[0]) || name == Narrow(CommandMembers[1]);
            // A name the class already has cannot be what this member was meant to be. A member
            // "Instal" beside a correct "Install" is left alone for that name.
            if (HasExactly(server, name) || (commandName && command))
                continue;
            // Tested before the distance because the two overlap: "install" is both one edit away
            // from "Install" and the same but for case, and gets the wording about case. "INSTALL"
            // is six edits away and is found by this test alone.
            const bool caseOnly = Lower(member) == Lower(name);
            if (!caseOnly && EditDistance(member, name) != 1)
                continue;
            const std::wstring wide = AnsiToWide(name);
            std::string what =
                "member " + Quoted(member) +
                (caseOnly ? " differs only in case from " : " is one edit away from ") +
                Quoted(name);
            // Asks the lookup itself whether the misspelled member counts. It finds a name that
            // differs in case, so that server works by luck of the comparison, while a name with a
            // wrong letter is not found.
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
    // The counts are written by hand and must equal the lengths of the two tables. They bound the
    // loops below and are the divisor of the share.
    const Kind kinds[] = {{"an add-in", "add-in", AddInMembers, 5},
                          {"a start-up DLL", "start-up DLL", StartUpMembers, 3}};
    // Names that belong to a kind the class has completely. A full add-in has Install and
    // UnInstall, which are also two of the three start-up names. Without this list it would be
    // reported as an unfinished start-up DLL.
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
        // A kind is a candidate when it is incomplete and at least one of its present names is not
        // explained by a complete kind. With 3 of 5 add-in names (0.6) and 2 of 3 start-up names
        // (0.67) the start-up DLL is reported. On equal shares the add-in stays, as it comes first
        // and the comparison is strict.
        const double share = static_cast<double>(present) / kind.count;
        if (present < kind.count && unexplained > 0 && share > nearestShare) {
            nearest = &kind;
            nearestShare = share;
        }
    }
    // No partial kind: the class is complete, or has none of these members, or has just those a
    // complete kind explains.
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

// Describes one coclass, decides whether it is meant for the host, and then reports the first
// obstacle that keeps the library from finding it. The obstacles are tested in the order in which
// they matter: not a candidate, no ProgID, ProgID too long, wrong server file. A class that fails
// at one is not tested for the later ones.
void Checker::CheckClass(ITypeInfo* info, const TYPEATTR& attr) {
    ServerClass server;
    Bstr name;
    info->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr);
    server.name = Narrow(name.get());
    server.clsid = attr.guid;
    server.candidate = IsCandidateClass(attr);
    server.typeFlags = attr.wTypeFlags;
    AddMembersOf(info, server.members, 0);
    ++typeLibraryClasses;
    // The ProgID comes from one source or the other, never both: the registry with --registered,
    // else the harvest. If neither has it, progId stays empty, and the branches below tell the
    // reasons apart.
    if (registered) {
        TaskMemory<OLECHAR> progId;
        if (SUCCEEDED(ProgIdFromClassId(&attr.guid, progId.put())) && progId)
            server.progId = Narrow(progId.get());
    } else if (harvest) {
        // The map's keys are braced GUIDs in upper case, so the key is built the same way. The
        // address of the entry is kept, so the harvest must not be changed or destroyed while the
        // classes are in use.
        const auto found = harvest->classes.find(Upper(BracedGuid(attr.guid)));
        if (found != harvest->classes.end()) {
            server.harvested = &found->second;
            server.progId = found->second.progId;
        }
    }
    // One of the command names is enough for a command, while the add-in and the start-up DLL
    // below need every name of their table.
    for (const wchar_t* member : CommandMembers)
        server.command = server.command || HasMember(info, member);
    bool addIn = true, startUp = true;
    for (const wchar_t* member : AddInMembers)
        addIn = HasMember(info, member) && addIn;
    for (const wchar_t* member : StartUpMembers)
        startUp = HasMember(info, member) && startUp;

    // The number of findings before the name checks shows afterwards whether they found something.
    // A class whose only command member is misspelled has no complete kind, but still counts as
    // meant for the host because of that finding.
    const size_t before = findings.size();
    CheckMemberNames(info, server);
    CheckKinds(info, server);
    // Added before the decision below, because CheckRecords needs the ProgIDs of all coclasses,
    // including those not meant as commands, to say that a record names none of them.
    allClasses.push_back(server);
    const bool meant = server.command || addIn || startUp || findings.size() > before;
    if (!meant)
        return;

    // Hidden is named first when a class is both hidden and not creatable, so the other flag shows
    // up in the next run, once [hidden] is gone.
    if (!server.candidate) {
        const bool hidden = attr.wTypeFlags & TYPEFLAG_FHIDDEN;
        Add(&server,
            std::string("the class is ") + (hidden ? "hidden" : "not creatable") +
                ", and no control: the library never lists it",
            hidden ? "drop [hidden] from the coclass (or make it a [control])"
                   : "drop [noncreatable] from the coclass (or make it a [control])",
            "notListed");
    } else if (server.progId.empty() && !registered) {
        // Without a harvest nothing is known about the class, and RunRegistration or the
        // pointer-size test has already put the cause among the file's findings. The class is
        // therefore counted as unchecked instead of being blamed for a missing ProgID.
        if (!harvest)
            Skip(server, "its registration did not run (see the file's finding)");
        else
            Add(&server,
                std::string("the file's DllRegisterServer (") + DescribeResult(harvest->hr) +
                    ") wrote " + (server.harvested ? "no ProgID" : "nothing") + " for the class " +
                    BracedGuid(server.clsid) + ": the library never finds it",
                "register the class with a CLSID\\" + BracedGuid(server.clsid) +
                    "\\ProgID key and a ProgID key whose CLSID names it",
                "notRegistered");
    } else if (server.progId.empty()) {
        // Here the registry was read and has no ProgID for the class. If the file announces its
        // self-registration, that is a state which may still change, so the class is skipped. If
        // it does not, nothing would ever register it, and that is a finding.
        if (announcesRegistration && !loadable)
            Skip(server,
                 "not registered, and its registration cannot run: no host of this "
                 "pointer size loads the file");
        else if (announcesRegistration)
            Skip(server,
                 "not registered yet (the library runs the file's DllRegisterServer when "
                 "it first inspects it): check it without --registered");
        else
            Add(&server,
                "the class " + BracedGuid(server.clsid) +
                    " is not registered, and the file announces no \"OLESelfRegister\", so "
                    "the library cannot register it",
                "register it (regsvr32 the file), or add a VALUE \"OLESelfRegister\" to the "
                "version resource's one string block",
                "notRegistered");
    } else if (static_cast<int>(server.progId.size()) >= CatalogProgIdSize) {
        // The length does not include the terminating null, so a ProgID of exactly
        // CatalogProgIdSize characters is already too long. The texts spell the limit out as 40
        // and 39 and have to follow if that constant changes.
        Add(&server,
            "the ProgID has " + std::to_string(server.progId.size()) +
                " characters: the library skips a ProgID of 40 or more without a word",
            "register the class under a ProgID of at most 39 characters", "progIdTooLong");
    } else {
        // Reached by a candidate class with a ProgID of legal length. An add-in or start-up DLL
        // stays unlisted, so it is not asked for a record or images.
        server.listed = server.command;
        // Known from the harvest alone, so with --registered the server path is not compared. A
        // class that has just a LocalServer32 value passes, as there is no in-process path to hold
        // against this file.
        if (server.harvested) {
            const std::string& inproc = server.harvested->inprocServer;
            if (inproc.empty() && server.harvested->localServer.empty())
                Add(&server,
                    "its registration names no server file (no InprocServer32 or LocalServer32 "
                    "value): the library cannot find the file of the class",
                    "write the file's full path as the default value of CLSID\\" +
                        BracedGuid(server.clsid) + "\\InprocServer32",
                    "serverFile");
            else if (!inproc.empty() && SameFileSpelling(inproc) != SameFileSpelling(path))
                Add(&server,
                    "its registration names the server " + Quoted(inproc) +
                        ", not this file: the library reads that file for the class",
                    "register the path of the file itself (GetModuleFileName of the DLL)",
                    "serverFile");
        }
    }
    // Pushed after the branches above, because the vector holds a copy: a listed flag set later
    // would not reach it.
    classes.push_back(server);
}

void Checker::CheckLibrary(ITypeLib* library) {
    LibraryAttributes libAttr(library);
    // The flag is reported once for the file and the classes are still checked, so their own
    // findings show up in the same run.
    if (SUCCEEDED(library->GetLibAttr(libAttr.put())) &&
        (libAttr->wLibFlags & (LIBFLAG_FRESTRICTED | LIBFLAG_FHIDDEN)))
        Add(nullptr,
            "the type library is flagged restricted or hidden: the library lists "
            "none of its classes",
            "drop [restricted] and [hidden] from the library", "libraryHidden");
    // A type that cannot be read is passed over and not counted, and interfaces, enumerations and
    // other types that are no coclass are left out as well.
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
    // Empty when the server's name has no extension to replace. No .tlb path then equals it, so
    // any matching library in the folder is reported, with the advice to give the server an
    // extension.
    const std::string expected =
        CompanionTypeLibraryName(wide.c_str(), companion) ? Narrow(companion.Text()) : "";
    // Stays GUID_NULL when there is no library or its attributes cannot be read.
    GUID libraryId = GUID_NULL;
    if (library) {
        LibraryAttributes attr(library);
        if (SUCCEEDED(library->GetLibAttr(attr.put())))
            libraryId = attr->guid;
    }
    const std::string folder = FolderOf(path);
    WIN32_FIND_DATAA found;
    // The search covers the server's own folder. With a path that has no folder part the pattern
    // is "*.tlb" in the current folder.
    FileSearch search(FindFirstFileA((folder + "*.tlb").c_str(), &found));
    if (!search)
        return;
    do {
        const std::string beside = folder + found.cFileName;
        // The library under its expected name is what the check wants to see, so it is passed
        // over. File names are compared without regard to case, as Windows does.
        if (_stricmp(beside.c_str(), expected.c_str()) == 0)
            continue;
        ComPtr<ITypeLib> other;
        const std::wstring name = AnsiToWide(beside);
        if (FAILED(LoadTypeLibrary(name.c_str(), other)))
            continue;
        // Declared after other, so the attributes are released before the type library they were
        // taken from.
        LibraryAttributes attr(other.get());
        // With a library in hand only one with the same GUID is the same library under a wrong
        // name; others in the folder are none of this server's business. Without one, any .tlb
        // that loads is taken as the likely companion.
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
    // Asks for the module by name, so quenzel.dll must already be loaded in this process. With a
    // null handle GetModuleFileName would give the folder of the program.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("quenzel.dll"), path, MAX_PATH);
    return FolderOf(path);
}

// --- the string table ----------------------------------------------------------

BOOL CALLBACK AddStringBlock(HMODULE, LPCSTR, LPSTR name, LONG_PTR blocks) {
    // String tables are stored in blocks under number names. A block with a text name has no
    // string IDs to compute and is left out. Returning TRUE keeps the enumeration going to the
    // last block.
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<UINT>*>(blocks)->push_back(
            static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

// Why a colour field reads as it does, in the words of its fault.
std::string ColourFaultText(ColourFault fault, const std::string& text) {
    // Tells a wrongly written colour from a record cut in the wrong place. In
    // "Shop.Copy;;status;Copy; paste;0080ff" the fourth separator is the one inside the tooltip,
    // so the colour field still holds a ';'. A ',' is a sign of the same thing unless "rgb(" is
    // there, where commas are expected.
    const std::string lower = Lower(text);
    const bool parted =
        text.find(';') != std::string::npos ||
        (text.find(',') != std::string::npos && lower.find("rgb(") == std::string::npos);
    // Each fault has its own return and None leaves the switch for the empty text, so the switch
    // has no default and a compiler can warn when a new ColourFault is not handled.
    switch (fault) {
    case ColourFault::NoNumber:
        return parted ? "a ';' or ',' in a text before it parts the fields: the colour field is "
                        "everything after the fourth separator"
                      : "it is no hexadecimal number and no rgb(r,g,b)";
    case ColourFault::OtherText:
        return parted ? "a ';' or ',' in a text before it parts the fields: the colour field is "
                        "everything after the fourth separator"
                      : "text besides the colour is passed over";
    case ColourFault::MissingComponents:
        return "it has fewer than three components: each missing one reads as 0";
    case ColourFault::ComponentRange:
        return "a component lies outside 0 to 255: only its low byte counts";
    case ColourFault::UnreadComponent:
        return "a component is no number: it reads as 0";
    case ColourFault::NoClose:
        return "the ')' after its third component is missing";
    case ColourFault::None:
        break;
    }
    return "";
}

void Checker::CheckRecords(HMODULE server) {
    // The library's scan ends at the first missing string.
    const UINT gap = ScanRecordStrings(server, [](RecordString&) { return false; });
    // The scan cannot be used beyond the gap, as it ends there. The strings after it are found
    // through the resource blocks instead.
    std::vector<UINT> blocks;
    EnumResourceNamesA(server, MAKEINTRESOURCEA(6), AddStringBlock,
                       reinterpret_cast<LONG_PTR>(&blocks));
    std::vector<UINT> ids;
    for (UINT block : blocks)
        for (UINT i = 0; i < 16; ++i) {
            char text[RecordTextSize];
            // Block n holds the sixteen IDs from (n - 1) * 16 on: block 1 has 0 to 15 and block 2
            // has 16 to 31. With a gap at string 5, block 1 gives the IDs from 6 up, as far as
            // they hold text.
            const UINT id = (block - 1) * 16 + i;
            if (id > gap && LoadStringA(server, id, text, RecordTextSize) > 0)
                ids.push_back(id);
        }
    // The blocks come in the order of the enumeration. Sorting makes the findings follow the
    // string numbers.
    std::sort(ids.begin(), ids.end());
    for (UINT id : ids) {
        char text[RecordTextSize];
        LoadStringA(server, id, text, RecordTextSize);
        // Set by RecordNameLength, which is called in the next statement. The test after it
        // depends on that order.
        bool separator = false;
        const std::string name(text, RecordNameLength(text, separator));
        // Meant as a record: a name that could be a ProgID before a separator.
        if (!separator || name.empty() || name.find(' ') != std::string::npos ||
            name.find('.') == std::string::npos)
            continue;
        // Starts as a nameless class so that the finding carries the record's ProgID in any case.
        // If a checked class has that ProgID, its full entry replaces it and the finding names the
        // class too.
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

    // A record is found by the ProgID the class is registered under; with a
    // class whose ProgID is not known the names cannot be held against them.
    const bool allKnown = std::none_of(allClasses.begin(), allClasses.end(),
                                       [](const ServerClass& c) { return c.progId.empty(); });
    ScanRecordStrings(server, [&](RecordString& string) {
        // One class with an unknown ProgID is enough to stop this test, because the record could
        // belong to that very class. Returning false means "go on scanning", not "no match", in
        // all returns of this callback.
        if (!string.isRecord || !allKnown || allClasses.empty())
            return false;
        const std::string name(string.text, string.nameLength);
        const ServerClass* nearest = nullptr;
        // Starts at the largest size_t, so the first class compared always becomes the nearest. As
        // allClasses is not empty here, nearest is set whenever the loop ends without a match, and
        // the text below may use it.
        size_t distance = std::string::npos;
        // The part after the last dot. A name without a dot is taken whole, since npos + 1 is 0. A
        // record "Shop.Copy" gives "copy" and so has distance 0 to a coclass Copy, even if that is
        // registered as "Store.Duplicate".
        const std::string last = Lower(name.substr(name.find_last_of('.') + 1));
        for (const ServerClass& known : allClasses) {
            if (_stricmp(known.progId.c_str(), name.c_str()) == 0)
                return false;
            // A record under the coclass's own name is meant for that class,
            // whatever ProgID its registration writes.
            const size_t d =
                Lower(known.name) == last ? 0 : EditDistance(Lower(name), Lower(known.progId));
            if (d < distance) {
                distance = d;
                nearest = &known;
            }
        }
        ServerClass named;
        named.progId = name;
        Add(&named,
            "the record at string " + std::to_string(string.id) + " names " + Quoted(name) +
                ", which is no ProgID of the server's classes: no command ever reads it",
            "name it after the ProgID its class is registered under (" + nearest->progId +
                " is the nearest)",
            "recordName");
        return false;
    });

    // From here on the commands are checked one by one. Classes without a usable ProgID are left
    // out, since both the record and the bitmap names are built on it.
    for (const ServerClass& command : classes) {
        if (!command.listed)
            continue;
        // The fields point into these buffers, which FindCommandRecord fills. They must outlive
        // fields and start empty, so that a field the record lacks reads as empty text.
        char resourceFile[RecordFieldSize] = "", statusText[RecordFieldSize] = "",
             tooltipText[RecordFieldSize] = "", colourText[RecordFieldSize] = "";
        RecordFields fields{resourceFile, statusText, tooltipText};
        fields.colourText = colourText;
        const int resourceLength = FindCommandRecord(server, command.progId.c_str(), fields);
        if (!fields.foundAt) {
            // Without a record the library reads string 2 as the status text and
            // string 3 as the tooltip: a record there becomes the command's text.
            std::vector<std::string> taken;
            for (const auto& text : {std::make_pair(ServerStatusString, "status text"),
                                     std::make_pair(ServerTooltipString, "tooltip")}) {
                char string[RecordTextSize];
                // RecordNameLength sets this flag, and the comma expression below calls it just
                // for that. An ordinary text at string 2 or 3 has no separator after a name and is
                // rightly used as status text or tooltip, so it is not reported.
                bool separator = false;
                if (LoadStringA(server, text.first, string, RecordTextSize) > 0 &&
                    (RecordNameLength(string, separator), separator))
                    taken.push_back("string " + std::to_string(text.first) + ", the record " +
                                    Quoted(string) + ", as its " + text.second);
            }
            if (!taken.empty())
                Add(&command,
                    "no record names the command, so the library reads " + Join(taken, ", and ") +
                        " (strings 2 and 3 serve a command with no record)",
                    "give it a record of its own: \"" + command.progId +
                        ";;status;tooltip;colour\" at string " + std::to_string(gap),
                    "noRecord");
        }
        if (fields.foundAt) {
            // Uses the library's own colour reader, so the finding tells what a host would really
            // show. A fault does not mean that no colour came out: with too few components the
            // missing ones read as 0 and there is still a colour to report.
            const ColourReading reading = ReadColour(colourText);
            if (reading.fault != ColourFault::None) {
                // A colour of -1 stands for none and must not be printed as a number. Otherwise it
                // is shown in COLORREF order, blue first: red 255, green 128 and blue 0 appear as
                // 0x0080FF.
                char read[64] = "no colour";
                if (reading.colour != -1)
                    snprintf(read, sizeof read, "0x%06lX",
                             static_cast<unsigned long>(reading.colour));
                Add(&command,
                    "the colour field " + Quoted(colourText) +
                        " of its record does not parse: the library reads " + read + " (" +
                        ColourFaultText(reading.fault, colourText) + ")",
                    "write rgb(r,g,b) or a hexadecimal COLORREF 0x00bbggrr (0080ff is orange)",
                    "recordColour");
            }
            // A number in the status or tooltip field refers to a string in the resource file.
            // Without a resource file there is nothing to load it from.
            for (const auto& field : {std::make_pair("status", fields.statusId),
                                      std::make_pair("tooltip", fields.tooltipId)})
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
        // Holds the resource file for this turn of the loop and lets it go at its end. It stays
        // empty both when the record names no file and when the file is not found.
        ModuleHandle attached;
        if (resourceLength > 0) {
            attached.reset(AttachServerResourceFile(resourceFile));
            if (!attached) {
                char language[8];
                // The language folder is the user's interface language as four hexadecimal digits,
                // 0409 for US English, for example.
                snprintf(language, sizeof language, "%04X", GetUserDefaultUILanguage());
                // A resource file given with a folder is looked for in that folder, a bare name
                // beside quenzel.dll. The message is built from the same rule, so it names the
                // places to put the file.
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
        // A resource file that could not be attached is passed as null: the images are then looked
        // for in the server alone, and the advice names the server instead of a file that is not
        // there.
        CheckImages(server, command, attached ? resourceFile : nullptr);
    }
}

// --- images --------------------------------------------------------------

bool HasBitmap(HMODULE module, const char* name) {
    // A null module simply has no bitmap, so callers can ask about the resource file without
    // testing whether there is one.
    return module && FindResourceA(module, name, MAKEINTRESOURCEA(2)) != nullptr;
}

// The host's button sides, small and large.
constexpr LONG SmallButtonSide = 16;
// Bitmaps are held against these two sides and must be square: 16x16 for the small styles, 24x24
// for the large ones.
constexpr LONG LargeButtonSide = 24;

// The size a bitmap resource's header gives.
bool BitmapSize(HMODULE module, const char* name, LONG& width, LONG& height) {
    // Each step passes a null on to the next, so a missing module, bitmap or lock all end in the
    // one test below. The data belongs to the module and is not freed here.
    HRSRC found = module ? FindResourceA(module, name, MAKEINTRESOURCEA(2)) : nullptr;
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = found ? SizeofResource(module, found) : 0;
    DWORD headerSize = 0;
    // The smaller of the two headers must fit before its size field is read. The larger one is
    // tested separately, once it is known which one is there.
    if (!data || size < sizeof(BITMAPCOREHEADER))
        return false;
    memcpy(&headerSize, data, sizeof headerSize);
    // The first field of a bitmap header is its own size, and that alone tells the old core
    // header, with 16-bit dimensions, from the newer ones, which all begin like BITMAPINFOHEADER.
    // The headers are copied out so that the resource data needs no particular alignment.
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER header;
        memcpy(&header, data, sizeof header);
        width = header.bcWidth;
        height = header.bcHeight;
        return true;
    }
    if (size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER header;
    memcpy(&header, data, sizeof header);
    width = header.biWidth;
    // A negative height marks a bitmap stored from the top row down. Its size is the amount: -16
    // is 16 pixels high.
    height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    return true;
}

// Checks the four button styles one after another, for two things: whether the bitmap that would
// be shown has the right size, and whether the style has a bitmap of its own. A server with just a
// plain 16x16 bitmap gets four "image" findings and two "imageSize" findings, the latter for the
// large styles.
void Checker::CheckImages(HMODULE server, const ServerClass& command, const char* resourceFile) {
    ModuleHandle resource;
    if (resourceFile)
        resource.reset(AttachServerResourceFile(resourceFile));
    const GUserText progId(command.progId.c_str(), 0, 0);
    const char* plain = progId;
    // The plain name serves all styles, so it is looked up once. It decides the wording: a missing
    // styled bitmap means a fallback when the plain one exists and no image at all when it does
    // not.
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
        // The one the library takes: the resource file first, styled then plain.
        const std::pair<HMODULE, const char*> looked[] = {
            {resource.get(), name}, {resource.get(), plain}, {server, name}, {server, plain}};
        // The order of this list is the rule: a plain bitmap in the resource file wins over a
        // styled one in the server. Changing it would measure a bitmap other than the one shown.
        for (const auto& candidate : looked) {
            LONG width = 0, height = 0;
            if (!BitmapSize(candidate.first, candidate.second, width, height))
                continue;
            const LONG side = style.large ? LargeButtonSide : SmallButtonSide;
            if (width != side || height != side)
                Add(&command,
                    std::string("the bitmap ") + candidate.second + " that " + style.style + " (" +
                        style.text + " buttons) shows is " + std::to_string(width) + "x" +
                        std::to_string(height) + ", but the host's " +
                        (style.large ? "large" : "small") + " buttons are " + std::to_string(side) +
                        "x" + std::to_string(side),
                    "draw it " + std::to_string(side) + "x" + std::to_string(side), "imageSize");
            // The first bitmap with a readable header is the one shown, so those after it are not
            // measured.
            break;
        }
        // Separate from the size test: even when a plain bitmap of the right size serves the
        // style, the missing styled one is reported.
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
    // An empty text means that there was no failure. Finish tests this field and not hr, whose
    // default is already an error.
    std::string what;
    HRESULT hr = MissingFile;
    std::string hint;
};

// The same members in the same order for reported and waived findings; Finish adds "waiver" to the
// latter.
Json FindingJson(const Finding& finding) {
    Json item;
    item.Text("class", finding.className)
        .Text("progId", finding.progId)
        .Text("what", finding.what)
        .Text("fix", finding.fix)
        .Text("kind", finding.kind);
    return item;
}

// The waiver that drops a finding, or none.
Waiver* WaiverOf(std::vector<Waiver>& waivers, const Finding& finding) {
    // The first waiver that fits takes the finding, in the order given. With "image" before
    // "image:Shop.Copy" the second never gets one and is noted as unused. The ProgID is compared
    // without regard to case, the kind exactly.
    for (Waiver& waiver : waivers)
        if (waiver.kind == finding.kind &&
            (waiver.progId.empty() || _stricmp(waiver.progId.c_str(), finding.progId.c_str()) == 0))
            return &waiver;
    return nullptr;
}

// Ends every check that got as far as the operand: it sorts the findings into reported and waived,
// writes them as JSON or text, and gives the exit status. Taking a bool first sets it apart from
// the Finish that the other commands share.
int Finish(bool json, Json& out, Checker& checker, const CheckFailure& failure = {}) {
    std::vector<Finding> findings;
    std::vector<std::pair<Finding, std::string>> ignored;
    for (const Finding& finding : checker.findings) {
        if (Waiver* waiver = WaiverOf(checker.waivers, finding)) {
            waiver->used = true;
            ignored.emplace_back(finding, waiver->text);
        } else {
            findings.push_back(finding);
        }
    }
    const std::string& error = failure.what;
    const int checked = checker.typeLibraryClasses - static_cast<int>(checker.unchecked.size());
    // Waived findings do not count, but a class that could not be checked does, even with no
    // finding at all. So status 0 means that all classes were looked at.
    const bool ok = findings.empty() && error.empty() && checker.unchecked.empty();
    if (json) {
        std::vector<Json> items;
        for (const Finding& finding : findings)
            items.push_back(FindingJson(finding));
        // "findings", "ok" and "error" are written in every case, so a reader of the JSON can rely
        // on them. The registration, the class counts and the waived findings are added only when
        // there was no failure.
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
        if (error.empty()) {
            std::vector<Json> skipped;
            for (const Unchecked& skip : checker.unchecked)
                skipped.push_back(Json().Text("class", skip.className).Text("why", skip.why));
            std::vector<Json> waived;
            for (const auto& item : ignored)
                waived.push_back(FindingJson(item.first).Text("waiver", item.second));
            out.Text("registration", checker.registrationText)
                .Object("classes", Json()
                                       .Number("inTypeLibrary", checker.typeLibraryClasses)
                                       .Number("checked", checked)
                                       .ObjectList("unchecked", skipped))
                .ObjectList("ignored", waived);
        }
        printf("%s\n", out.Str().c_str());
    } else if (!error.empty()) {
        // A failure goes to standard error and replaces the summary, since no class has been
        // looked at and counts of zero would mislead.
        fprintf(stderr, "quenzel-info: check: %s\n", error.c_str());
        if (!failure.hint.empty())
            fprintf(stderr, "  %s\n", failure.hint.c_str());
    } else {
        Line("registration", checker.registrationText);
        Line("classes", std::to_string(checked) + " checked of " +
                            std::to_string(checker.typeLibraryClasses) + " in the type library");
        for (const Unchecked& skip : checker.unchecked)
            Line("not checked", skip.className + ": " + skip.why);
        // The order of the tests matters. Unchecked classes come first, so that "none" is
        // qualified when part of the file was not looked at. The full "none" is left for the case
        // with nothing unchecked and nothing waived.
        std::string count = std::to_string(findings.size());
        if (findings.empty() && !checker.unchecked.empty())
            count = "none in what was checked";
        else if (findings.empty() && !ignored.empty())
            count = "none but those ignored";
        else if (findings.empty())
            count = "none: the server follows the host's conventions";
        Line("findings", count);
        if (!ignored.empty())
            Line("ignored", std::to_string(ignored.size()));
        auto subjectOf = [](const Finding& finding) {
            std::string subject = finding.className.empty() ? "(file)" : finding.className;
            if (!finding.progId.empty() && finding.progId != finding.className)
                subject += " " + finding.progId;
            return subject;
        };
        for (const Finding& finding : findings)
            printf("\n%s [%s]\n  %s\n  fix: %s\n", subjectOf(finding).c_str(), finding.kind.c_str(),
                   finding.what.c_str(), finding.fix.c_str());
        for (const auto& item : ignored)
            printf("\n%s [%s] ignored (--ignore %s)\n  %s\n", subjectOf(item.first).c_str(),
                   item.first.kind.c_str(), item.second.c_str(), item.first.what.c_str());
    }
    // The notes below go to standard error. Flushing first keeps them after the report when both
    // streams end in the same place.
    fflush(stdout);
    // After a failure no finding was looked for, so it would say nothing about a waiver that it
    // was not used.
    if (error.empty())
        for (const Waiver& waiver : checker.waivers)
            if (!waiver.used && !checker.noNotes)
                fprintf(stderr, "quenzel-info: note: --ignore %s waived no finding\n",
                        waiver.text.c_str());
    return ok ? 0 : 1;
}

// The waivers of --ignore and --ignore-file; false, with the complaint on
// standard error, when one names no kind or a file cannot be read.
bool ReadWaivers(const Options& options, std::vector<Waiver>& waivers) {
    // The place goes along with each text, so that a complaint can point to "--ignore" or to the
    // file and line, such as "waivers.txt:3".
    std::vector<std::pair<std::string, std::string>> texts;  // waiver, where it was given
    for (const std::string& text : options.ignores)
        texts.emplace_back(text, "--ignore");
    for (const std::string& name : options.ignoreFiles) {
        const std::string path = WindowsPath(name);
        FILE* file = fopen(path.c_str(), "r");
        if (!file) {
            UsageError("--ignore-file " + name + " cannot be read: " + strerror(errno));
            return false;
        }
        char line[1024];
        for (int number = 1; fgets(line, sizeof line, file); ++number) {
            std::string text = line;
            // Cuts the comment off; without a '#' find gives npos and the whole line stays. A line
            // that is empty or all comment is skipped below but still counted, so the line numbers
            // match the file.
            text = text.substr(0, text.find('#'));
            const size_t first = text.find_first_not_of(" \t\r\n");
            if (first == std::string::npos)
                continue;
            // Trims both ends, including the line end that fgets leaves. "  image  # later"
            // becomes "image".
            text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
            texts.emplace_back(text, name + ":" + std::to_string(number));
        }
        fclose(file);
    }
    const std::vector<std::string> kinds(std::begin(FindingKinds), std::end(FindingKinds));
    for (const auto& given : texts) {
        Waiver waiver;
        waiver.text = given.first;
        // The first colon parts the two: "image:Shop.Copy" gives the kind "image" and one class's
        // ProgID. Without a colon substr takes the whole text as the kind, and the empty progId
        // then stands for every class.
        const size_t colon = given.first.find(':');
        waiver.kind = given.first.substr(0, colon);
        if (colon != std::string::npos)
            waiver.progId = given.first.substr(colon + 1);
        const bool known = std::find(kinds.begin(), kinds.end(), waiver.kind) != kinds.end();
        // "image:" is refused, because its empty ProgID would otherwise quietly waive the kind for
        // all classes.
        if (!known || (colon != std::string::npos && waiver.progId.empty())) {
            UsageError(given.second + ": " + Quoted(given.first) +
                       " is no KIND or KIND:PROGID (the kinds: " + Join(kinds, ", ") + ")");
            return false;
        }
        waivers.push_back(waiver);
    }
    return true;
}

// What the file's registration says, or why it says nothing, as a finding of
// the file; the harvest is left to the checker when it ran.
void RunRegistration(Checker& checker, Harvest& harvest) {
    const std::string& path = checker.path;
    // Stored in the caller's object, because the checker and its classes keep pointers into it
    // after this function has returned.
    harvest = HarvestRegistration(path);
    const std::string seconds = std::to_string(HarvestWait / 1000);
    switch (harvest.outcome) {
    case Harvest::Outcome::Registered:
        // Set in this case alone, even when DllRegisterServer returned a failure, since what it
        // wrote before failing can still be read. In all other cases the pointer stays null, and
        // CheckClass lists the classes as unchecked.
        checker.harvest = &harvest;
        checker.registrationText = "what the file's DllRegisterServer writes (" +
                                   DescribeResult(harvest.hr) +
                                   "), read from a private key: the registry is not changed";
        if (FAILED(harvest.hr))
            checker.Add(nullptr,
                        "the file's DllRegisterServer fails with " + DescribeResult(harvest.hr) +
                            ": the library's registration of the file fails",
                        "make DllRegisterServer return S_OK once it has written its classes",
                        "registration");
        return;
    case Harvest::Outcome::NotLoaded: {
        // Only this error means that a DLL the server depends on was not found, so only then is
        // the missing one searched for. If the search names none, the general text is used.
        const std::string missing =
            harvest.error == ERROR_MOD_NOT_FOUND ? MissingImportOf(path) : "";
        checker.registrationText = "not run: the file cannot be loaded";
        checker.Add(nullptr,
                    missing.empty()
                        ? "the server cannot be loaded (" +
                              DescribeResult(HRESULT_FROM_WIN32(harvest.error)) +
                              "): no host can create its classes"
                        : "the server cannot be loaded: it needs " + missing +
                              ", which is found neither beside it nor on the DLL search path (" +
                              DescribeResult(HRESULT_FROM_WIN32(harvest.error)) + ")",
                    missing.empty() ? "make the file load (LoadLibrary) in a bare process"
                                    : "ship " + missing +
                                          " beside the server, or link what it gives statically",
                    "notLoadable");
        return;
    }
    case Harvest::Outcome::NoEntry:
        checker.registrationText = "not run: the file exports no DllRegisterServer";
        checker.Add(nullptr,
                    "the file exports no DllRegisterServer: what its classes' registration "
                    "writes cannot be learnt, and the library cannot register it",
                    "export DllRegisterServer, or register the classes yourself and check them "
                    "with --registered",
                    "registration");
        return;
    case Harvest::Outcome::Faulted:
        checker.registrationText = "faulted";
        checker.Add(nullptr,
                    "the file's DllRegisterServer (or its loading) faulted" +
                        (harvest.hr != E_FAIL && harvest.hr != E_UNEXPECTED && harvest.hr
                             ? " and ended the process with " + HexResult(harvest.hr)
                             : std::string(" with a structured exception")) +
                        ": the library's registration of it fails with " +
                        DescribeResult(E_UNEXPECTED),
                    "run DllRegisterServer under a debugger and mend the fault", "registration");
        return;
    case Harvest::Outcome::TimedOut:
        checker.registrationText = "timed out";
        checker.Add(nullptr,
                    "the file's DllRegisterServer had not returned after " + seconds +
                        " s: a host that registers it waits for ever",
                    "let DllRegisterServer write its keys and return; it must wait for nothing",
                    "registration");
        return;
    case Harvest::Outcome::NotStarted:
        checker.registrationText = "not run";
        checker.Add(nullptr,
                    "the check could not run the file's DllRegisterServer in a process of its "
                    "own (" +
                        DescribeResult(HRESULT_FROM_WIN32(GetLastError())) + ")",
                    "run the check again; with --registered it reads the registry as it stands",
                    "registration");
        return;
    }
}

// A file no host of this pointer size loads; "" for one it can.
std::string UnloadableText(ServerModule module) {
    // The pointer size of this program stands for the host's: a 64-bit build judges for 64-bit
    // hosts and a 32-bit build for 32-bit ones. An EXE server gets the empty text here, since it
    // runs in a process of its own.
    const bool wide = sizeof(void*) == 8;
    if (module == ServerModule::OtherSize)
        return wide ? "a 32-bit server: a 64-bit host cannot load it; check it with the 32-bit kit"
                    : "a 64-bit server: a 32-bit host cannot load it; check it with the 64-bit kit";
    if (module == ServerModule::NotWindowsModule)
        return "the file is not a Windows module: no host can load it as a server";
    return "";
}

}  // namespace

// Checks the one operand, a server file or a registered ProgID or {CLSID};
// out holds the members before "file". Exit status 0 when every class was
// checked and nothing was found, 1 findings (or a failure, or a class not
// checked), 2 usage.
int RunCheck(const Options& options, const Library& loaded, Json& out) {
    const std::vector<std::string>& operands = options.operands;
    const bool json = options.json;
    if (operands.size() != 1) {
        fprintf(stderr,
                "quenzel-info: check needs one FILE, ProgID or {CLSID} (check "
                "[--registered] FILE|PROGID)\n");
        return 2;
    }
    Checker checker;
    checker.registered = options.registered;
    checker.noNotes = options.noNotes;
    // Read before the operand is looked at, so a mistyped waiver ends the command before any
    // server code is run. ReadWaivers has already complained.
    if (!ReadWaivers(options, checker.waivers))
        return ExitUsage;
    const OperandFile file = ServerFileOf(loaded, operands[0]);
    checker.path = file.path;
    // The operand names a class, but the registry led to no file. "file" is written as null to
    // keep the member in the JSON.
    if (!file.className.empty() && FAILED(file.hr)) {
        out.Null("file");
        return Finish(json, out, checker, {NoServerFileText(file), file.hr, NoServerFileHint});
    }
    out.Text("file", checker.path);
    if (!json)
        Line("file", checker.path);
    if (!FileExists(checker.path))
        return Finish(json, out, checker, {NoSuchFileText(file, operands[0]), MissingFile, ""});

    const ServerModule module = ServerModuleOf(checker.path);
    // Harvesting means running the registration in a process the check controls, which does not
    // work for an EXE. With --registered nothing is run, so an EXE server is accepted.
    if (module == ServerModule::Executable && !checker.registered)
        return Finish(
            json, out, checker,
            {"not checked: register it first, or pass --registered (" + checker.path +
                 " is an EXE server, which registers itself in its own process, where "
                 "the check cannot keep its writes from the registry)",
             HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED),
             Typed() + " check --registered " + operands[0] + " checks the registry as it stands"});
    // Such a file does not end the check: its type library, records and images can still be read
    // as data. The finding is added here, and loadable changes what CheckClass says about classes
    // that are not registered.
    const std::string unloadable = UnloadableText(module);
    checker.loadable = unloadable.empty();
    if (!unloadable.empty()) {
        checker.Add(nullptr, unloadable,
                    module == ServerModule::OtherSize
                        ? "build the server for the host's pointer size"
                        : "give the check the server's DLL, OCX or EXE",
                    module == ServerModule::OtherSize ? "otherPointerSize" : "notLoadable");
        checker.registrationText = "not run: the file cannot be loaded";
    }

    // An error while reading the version resource counts as "not announced". This must be known
    // before CheckLibrary, as CheckClass chooses between a skipped class and a finding by it.
    bool declared = false;
    checker.announcesRegistration =
        DeclaresSelfRegistration(checker.path.c_str(), declared) == S_OK && declared;
    // Declared at this level and not inside the branch, because checker.harvest and the classes
    // point into it until Finish is done.
    Harvest harvest;
    // With --registered no code of the server is run. Otherwise the registration is tried unless
    // the file cannot be loaded, in which case the text set above stays.
    if (checker.registered)
        checker.registrationText = "the registry as it stands (--registered)";
    else if (unloadable.empty())
        RunRegistration(checker, harvest);

    const std::wstring wide = AnsiToWide(checker.path);
    ComPtr<ITypeLib> library;
    // The library inside the file goes first and the companion .tlb is tried only without it. The
    // flag is remembered so that a misnamed .tlb can be reported with the remark that the embedded
    // one is read first.
    bool embedded = SUCCEEDED(LoadTypeLibrary(wide.c_str(), library));
    if (!embedded) {
        GUserText companion;
        if (CompanionTypeLibraryName(wide.c_str(), companion))
            LoadTypeLibrary(companion.Text(), library);
    }
    // Without a type library there are no classes to check, but the search for a misnamed .tlb and
    // for records after a gap still runs.
    if (library)
        checker.CheckLibrary(library.get());
    else
        checker.Add(nullptr, "no type library: none in the file, none beside it",
                    "embed it as 1 TYPELIB, or put it beside the file as its name with .tlb",
                    "typeLibrary");
    checker.CheckTypeLibraryNames(library.get(), embedded);

    // As data: the records and images are read without running the server.
    ModuleHandle server(LoadLibraryExA(checker.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    // After CheckLibrary, because the records are held against the classes it collected. If the
    // file cannot be opened as data, just the record and image checks are missing; the note says
    // so, but the exit status does not change.
    if (server)
        checker.CheckRecords(server.get());
    else if (!options.noNotes)
        fprintf(stderr, "quenzel-info: note: the file's resources cannot be read: %s\n",
                DescribeResult(HRESULT_FROM_WIN32(GetLastError())).c_str());
    return Finish(json, out, checker);
}

}  // namespace inspector
