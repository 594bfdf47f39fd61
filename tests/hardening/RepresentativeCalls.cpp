#include "Handles.h"
#include "RepresentativeCalls.h"

#include "TestApplication.h"
#include "TestBits.h"
#include "TestPaths.h"

#include <cctype>

using namespace quenzel::handles;

namespace {

// Runs one of the two information exports, chosen by more. A null clsid means that the class is to
// be found from reference, and the export then gets a null class pointer.
Outcome Information(HostLibrary& library, bool more, const char* reference, const char* clsid) {
    CLSID classId = clsid ? GuidFromText(clsid) : GUID_NULL;
    // The outputs start at zero or empty, so one that an export does not fill reads the same in
    // each run and cannot make two outcomes differ.
    DWORD helpContext = 0, sources = 0;
    char helpFile[260] = {}, status[1024] = {}, tip[1024] = {}, resource[1024] = {};
    HANDLE image = nullptr;
    LONG colour = 0;
    Outcome outcome;
    // A size stands before the buffer it belongs to: the 1024 after helpFile is that of status.
    // helpFile itself is passed without a size.
    outcome.hr =
        more ? library.GetMoreMacroInformation(reference, clsid ? &classId : nullptr, &helpContext,
                                               helpFile, 1024, status, 1024, tip, 1024, resource,
                                               &sources, &image, &colour)
             : library.GetRunMacroInformation(reference, clsid ? &classId : nullptr, &helpContext,
                                              helpFile, 1024, status, 1024, tip, &image, &colour);
    // Frees the image on return. The text below says only whether there was one, because the
    // handle's value may differ from run to run.
    const GdiObject<HANDLE> owned(image);
    outcome.output = std::string(status) + "|" + tip + "|" + helpFile + "|" +
                     std::to_string(helpContext) + "|" + resource + "|" + std::to_string(sources) +
                     "|" + std::to_string(colour) + "|" + (image ? "image" : "no image");
    return outcome;
}

// The command, class, flags, tail and both counters all go into the text, so a change in one of
// them shows as a different outcome.
Outcome RunMacro(HostLibrary& library, const std::string& reference) {
    int cancelled = 0;
    char command[2048] = {};
    GUID clsid = GUID_NULL;
    DWORD flags = 0;
    char tail[64] = {};
    // Goes in as the room in tail, 64 bytes, and is overwritten by the call; the text records the
    // value that comes back.
    int capacity = sizeof tail;
    Outcome outcome;
    outcome.hr = library.GetRunMacro(nullptr, nullptr, reference.c_str(), &cancelled, command,
                                     &clsid, &flags, tail, &capacity, 4, 0);
    outcome.output = std::string(command) + "|" + BracedGuid(clsid) + "|" + std::to_string(flags) +
                     "|" + tail + "|" + std::to_string(capacity) + "|" + std::to_string(cancelled);
    return outcome;
}

const char* const MacroProgId = "Hostile" TEST_BITS ".DialogRibbon";
const char* const MacroClsid = "{5A17C0DE-3000-4000-8000-" TEST_BITS "0000000001}";
constexpr const char* MacroKey = "SOFTWARE\\Veldastrom\\Applications\\QuenzelTest" TEST_BITS
                                 ".Application\\PrefSets\\"
                                 "Options-FileLocations";

}  // namespace

std::vector<SweptCall> Calls() {
    const std::string macroFile = Fixture("macros\\dialog-ribbon.dll");
    return {
        {"GetDefaultStatusAndToolTip", Export::GetDefaultStatusAndToolTip, false, 2000,
         [](HostLibrary& library) {
             char status[1024] = {}, tip[1024] = {};
             Outcome outcome;
             outcome.hr = library.GetDefaultStatusAndToolTip(1024, status, 1024, tip);
             outcome.output = std::string(status) + "|" + tip;
             return outcome;
         }},
        {"GetMacroDirectory", Export::GetMacroDirectory, false, 2000,
         [](HostLibrary& library) {
             const CLSID app = GuidFromText(test_application::Clsid);
             char dir[260] = {};
             Outcome outcome;
             outcome.hr = library.GetMacroDirectory(&app, dir);
             outcome.output = dir;
             return outcome;
         }},
        {"QuenzelCLSIDFromProgID", Export::QuenzelCLSIDFromProgID, false, 2000,
         [](HostLibrary& library) {
             CLSID clsid = GUID_NULL;
             Outcome outcome;
             outcome.hr =
                 library.QuenzelCLSIDFromProgID(Wide(InlineCommand.progId).c_str(), &clsid);
             outcome.output = BracedGuid(clsid);
             return outcome;
         }},
        {"GetFileNameGivenProgID", Export::GetFileNameGivenProgID, true, 1000,
         [](HostLibrary& library) {
             char fileName[260] = {};
             Outcome outcome;
             outcome.hr = library.GetFileNameGivenProgID(InlineCommand.progId, fileName);
             outcome.output = fileName;
             return outcome;
         }},
        {"GetFileNameGivenProgID by file", Export::GetFileNameGivenProgID, true, 0,
         [macroFile](HostLibrary& library) {
             char fileName[260] = {};
             Outcome outcome;
             outcome.hr = library.GetFileNameGivenProgID(macroFile.c_str(), fileName);
             outcome.output = fileName;
             return outcome;
         }},
        {"GetRunMacroInformation by file", Export::GetRunMacroInformation, true, 0,
         [macroFile](HostLibrary& library) {
             return Information(library, false, macroFile.c_str(), nullptr);
         }},
        {"QuenzelCLSIDFromFileName", Export::QuenzelCLSIDFromFileName, true, 2000,
         [macroFile](HostLibrary& library) {
             CLSID clsid = GUID_NULL;
             Outcome outcome;
             outcome.hr = library.QuenzelCLSIDFromFileName(Wide(macroFile).c_str(), &clsid);
             outcome.output = BracedGuid(clsid);
             return outcome;
         }},
        {"GetRunMacro with a tail", Export::GetRunMacro, false, 0,
         [](HostLibrary& library) {
             return RunMacro(library, std::string(MacroClsid) + " \"middle\" tail");
         }},
        {"GetRunMacro on a ProgID", Export::GetRunMacro, true, 0,
         [](HostLibrary& library) {
             return RunMacro(library, std::string(MacroProgId) + " \"m\"");
         }},
        {"GetRunMacro on a file", Export::GetRunMacro, true, 2000,
         [macroFile](HostLibrary& library) {
             return RunMacro(library, "\"" + macroFile + "\" m");
         }},
        {"GetRunMacroInformation by class", Export::GetRunMacroInformation, false, 1000,
         [](HostLibrary& library) {
             return Information(library, false, nullptr, InlineCommand.clsid);
         }},
        {"GetRunMacroInformation by ProgID", Export::GetRunMacroInformation, true, 0,
         [](HostLibrary& library) {
             return Information(library, false, InlineCommand.progId, nullptr);
         }},
        {"GetMoreMacroInformation with a resource file", Export::GetMoreMacroInformation, false,
         1000,
         [](HostLibrary& library) {
             return Information(library, true, nullptr, ResourceCommand.clsid);
         }},
        {"GetMoreMacroInformation of a block", Export::GetMoreMacroInformation, false, 0,
         [](HostLibrary& library) {
             return Information(library, true, nullptr, BlockCommand.clsid);
         }},
        {"RegisteredExecutable", Export::RegisteredExecutable, false, 1000,
         [](HostLibrary& library) {
             int registered = 0, pending = 0;
             Outcome outcome;
             outcome.hr = library.RegisteredExecutable(
                 Wide(Fixture("selfreg\\selfreg-registers.dll")).c_str(), &registered, &pending);
             outcome.output = std::to_string(registered) + "|" + std::to_string(pending);
             RegDeleteKeyA(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".SelfReg");
             return outcome;
         }},
    };
}

// Registers the four presentation commands, the macro class with its file and the macro directory,
// then creates the application object on the given engine. The engine is kept for Refresh and must
// outlive this object.
RepresentativeInputs::RepresentativeInputs(TarnholdDouble& engine) : m_engine(engine) {
    for (const PresentationCommand* command :
         {&InlineCommand, &ResourceCommand, &BlockCommand, &BareCommand})
        RegisterCommand(m_registry, *command);
    RegisterCommand(m_registry, MacroProgId, MacroClsid, Fixture("macros\\dialog-ribbon.dll"));
    m_registry.SetString(HKEY_CURRENT_USER, MacroKey, "Macros", "C:\\macros");
    m_application = std::make_unique<TestApplication>(engine);
}

// Defined here because unique_ptr needs the complete TestApplication type to delete it.
RepresentativeInputs::~RepresentativeInputs() = default;

// The reset comes first, so that the answer set after it is the one in place for the next call.
void RepresentativeInputs::Refresh() {
    m_engine.Reset();
    const CLSID application = GuidFromText(test_application::Clsid);
    m_engine.Answer(S_OK, &application);
}

// GoogleTest allows only letters, digits and underscores in a parameter's name, so the rest is
// dropped: "GetRunMacro on a file" becomes GetRunMacroonafile. Names must also be unique, so two
// entries may not differ in spaces or punctuation alone.
std::string CallName(const testing::TestParamInfo<size_t>& info) {
    std::string name;
    for (char c : std::string(Calls()[info.param].name))
        if (isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}
