// Null pointers where the interface allows them, null required outputs and
// null inputs: a result, never a fault.
#include <gtest/gtest.h>

#include "HardeningSupport.h"
#include "Sentinel.h"
#include "TestPaths.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// One call with its accepted results. The library is passed in at call time, so the table can be
// built, and its rows counted, without loading anything.
struct NullCase {
    const char* label;
    std::function<HRESULT(HostLibrary&)> call;
    std::vector<HRESULT> results;  // the documented results for it
};

// Builds the whole table anew on each call. Tests are numbered by row, so a row put in the middle
// renumbers those after it.
std::vector<NullCase> Cases() {
    // These are static because the calls run after Cases() has returned: run keeps only the
    // pointer from reference.c_str(), which would dangle if the string were a local. Static
    // variables can also be used in the lambdas below without a capture.
    static const CLSID inlineClass = GuidFromText(InlineCommand.clsid);
    static const std::string reference = std::string(InlineCommand.clsid) + " \"m\" tail";
    static const std::wstring inlineProgId = Wide(InlineCommand.progId);
    // Returns a call in which each false flag turns one output into a null pointer. The inner
    // lambda copies the four arguments, since those of run are gone when the call is made. For
    // example, (ref, false, true, true) leaves out the cancelled word alone.
    auto run = [](const char* ref, bool cancelled, bool command, bool clsid) {
        return [=](HostLibrary& library) {
            int cancel = 0;
            char text[2048];
            GUID guid;
            DWORD flags = 0;
            return library.GetRunMacro(nullptr, nullptr, ref, cancelled ? &cancel : nullptr,
                                       command ? text : nullptr, clsid ? &guid : nullptr, &flags,
                                       nullptr, nullptr, 4, 0);
        };
    };
    // The first rows remove one required output at a time, then all three. That last one has a
    // null reference as well and still expects E_POINTER, so the missing outputs must decide the
    // result.
    return {
        {"GetRunMacro without cancelled word",
         run(reference.c_str(), false, true, true),
         {E_POINTER}},
        {"GetRunMacro without command buffer",
         run(reference.c_str(), true, false, true),
         {E_POINTER}},
        {"GetRunMacro without CLSID", run(reference.c_str(), true, true, false), {E_POINTER}},
        {"GetRunMacro without any required output", run(nullptr, false, false, false), {E_POINTER}},
        {"GetRunMacro without flags, tail and capacity",
         [](HostLibrary& library) {
             // All three required outputs are present here, so the null pointers after them must
             // not stop the call from succeeding.
             int cancel = 0;
             char text[2048];
             GUID guid;
             return library.GetRunMacro(nullptr, nullptr, reference.c_str(), &cancel, text, &guid,
                                        nullptr, nullptr, nullptr, 4, 0);
         },
         {S_OK}},
        {"GetRunMacroInformation without outputs",
         [](HostLibrary& library) {
             // The class alone names the command. The sizes of 1024 come with null buffers, so a
             // size above zero must not be taken as proof that there is a buffer.
             return library.GetRunMacroInformation(nullptr, &inlineClass, nullptr, nullptr, 1024,
                                                   nullptr, 1024, nullptr, nullptr, nullptr);
         },
         {S_OK}},
        {"GetRunMacroInformation without reference or class",
         [](HostLibrary& library) {
             // With neither a reference nor a class there is no command to look up, hence the
             // error where the row above succeeds.
             return library.GetRunMacroInformation(nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                                   0, nullptr, nullptr, nullptr);
         },
         {E_INVALIDARG}},
        {"GetMoreMacroInformation without outputs",
         [](HostLibrary& library) {
             return library.GetMoreMacroInformation(nullptr, &inlineClass, nullptr, nullptr, 1024,
                                                    nullptr, 1024, nullptr, 1024, nullptr, nullptr,
                                                    nullptr, nullptr);
         },
         {S_OK}},
        {"GetMoreMacroInformation by reference without outputs",
         [](HostLibrary& library) {
             // Names the command by its ProgID in place of the class, so S_OK depends on the
             // registration made in SetUp. The sizes are 0 this time.
             return library.GetMoreMacroInformation(InlineCommand.progId, nullptr, nullptr, nullptr,
                                                    0, nullptr, 0, nullptr, 0, nullptr, nullptr,
                                                    nullptr, nullptr);
         },
         {S_OK}},
        {"GetDefaultStatusAndToolTip without buffers",
         [](HostLibrary& library) {
             return library.GetDefaultStatusAndToolTip(1024, nullptr, 1024, nullptr);
         },
         {S_OK}},
        {"GetFileNameGivenProgID without a buffer",
         [](HostLibrary& library) {
             // The ProgID is registered in SetUp, so the lookup can succeed and only the place for
             // its answer is missing.
             return library.GetFileNameGivenProgID(InlineCommand.progId, nullptr);
         },
         {S_OK}},
        {"GetMacroDirectory without a buffer",
         [](HostLibrary& library) {
             // GUID_NULL is passed through a valid pointer, which leaves the buffer as the only
             // null argument.
             const CLSID app = GUID_NULL;
             return library.GetMacroDirectory(&app, nullptr);
         },
         {E_INVALIDARG, E_POINTER}},
        {"RegisteredExecutable without outputs",
         [](HostLibrary& library) {
             // The file name is given, so the refusal can only come from the missing outputs.
             // Either of the two errors will do.
             return library.RegisteredExecutable(L"C:\\nowhere\\x.dll", nullptr, nullptr);
         },
         {E_INVALIDARG, E_POINTER}},
        {"RegisteredExecutable without a file name",
         [](HostLibrary& library) {
             int registered = 0, pending = 0;
             // S_OK is accepted here, unlike in the row above, because both outputs exist to take
             // an answer.
             return library.RegisteredExecutable(nullptr, &registered, &pending);
         },
         {S_OK, E_INVALIDARG, E_POINTER}},
        {"QuenzelCLSIDFromProgID without an output",
         [](HostLibrary& library) {
             return library.QuenzelCLSIDFromProgID(inlineProgId.c_str(), nullptr);
         },
         {E_INVALIDARG, E_POINTER}},
        {"QuenzelCLSIDFromProgID without a ProgID",
         [](HostLibrary& library) {
             // Left uninitialised, as it only offers a place to write and the test looks at
             // nothing but the result.
             CLSID clsid;
             return library.QuenzelCLSIDFromProgID(nullptr, &clsid);
         },
         {E_INVALIDARG, E_POINTER}},
        {"QuenzelCLSIDFromFileName without an output",
         [](HostLibrary& library) {
             return library.QuenzelCLSIDFromFileName(L"C:\\nowhere\\x.dll", nullptr);
         },
         {E_INVALIDARG, E_POINTER}},
        {"QuenzelCLSIDFromFileName without a file name",
         [](HostLibrary& library) {
             CLSID clsid;
             return library.QuenzelCLSIDFromFileName(nullptr, &clsid);
         },
         {E_INVALIDARG, E_POINTER}},
        {"GetFileNameGivenProgID without a text",
         [](HostLibrary& library) {
             char fileName[260];
             // 0x80070002 is the folded "file not found" error, so a null ProgID may also be
             // reported like one that is not registered.
             return library.GetFileNameGivenProgID(nullptr, fileName);
         },
         {E_INVALIDARG, E_POINTER, static_cast<HRESULT>(0x80070002)}},
        {"GetMacroDirectory without an application",
         [](HostLibrary& library) {
             char dir[260];
             // A null application is allowed and must give S_OK, whereas a null buffer in the
             // earlier row must give an error.
             return library.GetMacroDirectory(nullptr, dir);
         },
         {S_OK}},
    };
}

// The parameter is a row number of Cases(). googletest makes a new fixture for each row, so no
// library state or registration is carried over in these members. m_registry is declared last and
// so is destroyed first, while the library is still loaded.
class NullArguments : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        // A failed ASSERT leaves SetUp, and googletest then skips the test body, so no call goes
        // through a library that did not load.
        ASSERT_TRUE(m_loaded.library);
        RegisterCommand(m_registry, InlineCommand);
    }
    LoadedLibrary m_loaded;
    TestRegistry m_registry;
};

}  // namespace

TEST_P(NullArguments, GiveAResult) {
    // Copies the row, because the table returned by Cases() is a temporary that ends with this
    // statement.
    const NullCase c = Cases()[GetParam()];
    CallWatch watch(c.label);
    const HRESULT hr = c.call(m_loaded.library);
    // find returns end() when hr is not among the accepted results, so S_OK against {E_INVALIDARG,
    // E_POINTER} fails and prints the label and the code.
    EXPECT_NE(std::find(c.results.begin(), c.results.end(), hr), c.results.end())
        << c.label << ": " << HexResult(hr);
    // The list of windows must be empty whatever the result was. EXPECT does not stop the test, so
    // this is checked even after a wrong result.
    EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << c.label;
}

// Range leaves out its end, so the 20 rows give the parameters 0 to 19, and a new row is picked up
// without a change here.
INSTANTIATE_TEST_SUITE_P(Exports, NullArguments, testing::Range<size_t>(0, Cases().size()));
