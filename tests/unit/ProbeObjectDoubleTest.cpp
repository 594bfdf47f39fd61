// The probe-object double, driven the way the library drives it: created by
// ProgID through COM, in-process and as a local server, and called by name
// through InvokeByName. Also the generated type library of 2,000 classes.
#include <gtest/gtest.h>

#include "Handles.h"
#include "LargeTypeLib.h"
#include "ProbeObject.h"
#include "TestPaths.h"
#include "TestRegistry.h"
#include "udisp.h"

#include <string>
#include <vector>

using namespace quenzel;

namespace {

// VT_BYREF makes the argument a pointer to the caller's VARIANT_BOOL, so the object writes its
// answer straight into the caller's storage and nothing has to be copied back.
constexpr VARTYPE AnswerType = VT_BYREF | VT_BOOL;

// The value parameter is the kind of server. gtest builds a new fixture for each test and each
// kind, so the registration and the folder are not carried over from one run to the next.
class ProbeObjectDouble : public testing::TestWithParam<ProbeServer> {
protected:
    // This has to run before Create, which finds the class through its registered ProgID.
    void SetUp() override { RegisterProbeObject(m_registry, GetParam()); }

    // The expected host field of a log entry. Comparing it shows that the calls really ran in the
    // kind of server the parameter asked for.
    const char* Host() const { return GetParam() == ProbeServer::InProcess ? "dll" : "exe"; }

    // As the library creates it: by ProgID, in-process or local, as IDispatch.
    static HRESULT Create(ComPtr<IDispatch>* probe) {
        // A failed lookup of the ProgID returns early, so the caller sees that error instead of
        // one from creating a null CLSID.
        CLSID clsid = GUID_NULL;
        const HRESULT hr = CLSIDFromProgID(Wide(ProbeProgId).c_str(), &clsid);
        if (FAILED(hr))
            return hr;
        // Both contexts are allowed, so the same call serves both parameters. Which server starts
        // depends on what SetUp registered.
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IDispatch, probe->put_void());
    }

    static HRESULT Load(IDispatch* probe, const std::string& file) {
        Variant argument;
        // The file name goes by value as a BSTR. The same name as VT_BYREF | VT_BSTR is refused
        // with DISP_E_TYPEMISMATCH, as RefusesCallsOutsideTheContract checks.
        argument->vt = VT_BSTR;
        argument->bstrVal = SysAllocString(Wide(file).c_str());
        Variant result;
        return InvokeByName(probe, L"Load", DISPATCH_METHOD, result.get(), 1, argument.get());
    }

    // answers are in declared order and are handed over as the library does:
    // the first declared parameter is the last element of the array.
    static HRESULT Ask(IDispatch* probe, const wchar_t* member,
                       std::vector<VARIANT_BOOL>& answers) {
        // Automation takes positional arguments last one first. With three answers, answers[0] is
        // referred to by args[2], answers[1] by args[1] and answers[2] by args[0], so the caller's
        // vector stays in declared order.
        std::vector<VARIANT> args(answers.size());
        for (size_t p = 0; p < answers.size(); ++p) {
            VARIANT& arg = args[answers.size() - 1 - p];
            VariantInit(&arg);
            arg.vt = AnswerType;
            // The pointer goes into the caller's vector, which must not be resized until the call
            // has returned. The variant owns nothing, so the array needs no VariantClear
            // afterwards.
            arg.pboolVal = &answers[p];
        }
        Variant result;
        return InvokeByName(probe, member, DISPATCH_METHOD, result.get(),
                            static_cast<unsigned>(args.size()), args.data());
    }

    // For members without arguments: property reads pass DISPATCH_PROPERTYGET, and UnLoad passes
    // DISPATCH_METHOD. A property's value is left in result for the caller to check.
    static HRESULT Call(IDispatch* probe, const wchar_t* member, unsigned flags, Variant* result) {
        return InvokeByName(probe, member, flags, result->get(), 0, nullptr);
    }

    // A local server logs its end from its own process, after the last
    // release has reached it. (Creating one costs about a second under Wine,
    // which looks for a freshly started server once a second.)
    static std::vector<ProbeCall> LogAfterEnd(const std::string& server) {
        std::vector<ProbeCall> calls = ReadProbeLog(server);
        // Waits at most 100 times 20 ms, about two seconds. If the end never appears, the last log
        // read is returned as it is and the caller's own checks fail. The caller must have
        // released the object first, or the whole wait is spent for nothing.
        for (int i = 0; i < 100 && !ProbeDestroyed(calls); ++i) {
            Sleep(20);
            calls = ReadProbeLog(server);
        }
        return calls;
    }

    // Both members outlive the locals of a test body, so the registration and the folder are still
    // there when a ComPtr in the body releases the object and the end is logged.
    TestRegistry m_registry;
    TempFolder m_folder;
};

TEST_P(ProbeObjectDouble, AnswersComeBackByReferenceInDeclaredOrder) {
    const std::string server = m_folder / "macro.dll";
    const GUID command = GuidFromText("{6A0F3C11-2B4D-4E8A-9C7B-1D2E3F405162}");
    // The values are chosen to show that numbers pass through unchanged. 0x0001 is not
    // VARIANT_TRUE (-1) and must not be turned into it, and the run from 0x0105 to 0x010B differs
    // at each position, so swapped or shifted parameters would show.
    ProbeAnswers()
        .Answers("HasStartUpDLLProperties", {ProbeYes, ProbeNo, ProbeYes})
        .Answers("HasAddInProperties", {ProbeYes, ProbeYes, ProbeYes, ProbeYes, 0x0001})
        .Answers("HasMacroProperties", {ProbeYes, ProbeNo, 0x0001, ProbeLeave, 0x0105, 0x0106,
                                        0x0107, 0x0108, 0x0109, 0x010A, 0x010B, ProbeYes})
        .Identifier("CommandInitializeGUID", command)
        .WriteFor(server);

    {
        // The inner block releases the object at its end. The log is read after that, since it can
        // hold the entry for the object's end only then.
        ComPtr<IDispatch> probe;
        ASSERT_EQ(S_OK, Create(&probe));
        ASSERT_EQ(S_OK, Load(probe.get(), server));

        std::vector<VARIANT_BOOL> startUp(3, 0);
        EXPECT_EQ(S_OK, Ask(probe.get(), L"HasStartUpDLLProperties", startUp));
        EXPECT_EQ((std::vector<VARIANT_BOOL>{VARIANT_TRUE, 0, VARIANT_TRUE}), startUp);

        std::vector<VARIANT_BOOL> addIn(5, 0);
        EXPECT_EQ(S_OK, Ask(probe.get(), L"HasAddInProperties", addIn));
        EXPECT_EQ(
            (std::vector<VARIANT_BOOL>{VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE, 1}),
            addIn);

        // The fill value shows which answers were written. The fourth is ProbeLeave, so its 0x1234
        // must survive, while the zero in second place proves that a "no" is really stored.
        std::vector<VARIANT_BOOL> macro(12, 0x1234);
        EXPECT_EQ(S_OK, Ask(probe.get(), L"HasMacroProperties", macro));
        EXPECT_EQ((std::vector<VARIANT_BOOL>{VARIANT_TRUE, 0, 1, 0x1234, 0x0105, 0x0106, 0x0107,
                                             0x0108, 0x0109, 0x010A, 0x010B, VARIANT_TRUE}),
                  macro);

        Variant id;
        EXPECT_EQ(S_OK, Call(probe.get(), L"CommandInitializeGUID", DISPATCH_PROPERTYGET, &id));
        ASSERT_EQ(VT_BSTR, id->vt);
        EXPECT_EQ(BracedGuid(command), Narrow(id->bstrVal));

        Variant unloaded;
        EXPECT_EQ(S_OK, Call(probe.get(), L"UnLoad", DISPATCH_METHOD, &unloaded));
    }

    const std::vector<ProbeCall> calls = LogAfterEnd(server);
    // The list ends with UnLoad although the log also records the object's end: ProbeMembersCalled
    // leaves that entry out, and ProbeDestroyed reports it.
    EXPECT_EQ((std::vector<std::string>{"Load", "HasStartUpDLLProperties", "HasAddInProperties",
                                        "HasMacroProperties", "CommandInitializeGUID", "UnLoad"}),
              ProbeMembersCalled(calls));
    EXPECT_TRUE(ProbeDestroyed(calls));
    // Guards the indexing below, where entries follow the order of the calls: 0 is Load, 3 is
    // HasMacroProperties and 4 is the property read.
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(server, calls[0].detail);
    EXPECT_EQ((std::vector<VARTYPE>{VT_BSTR}), calls[0].argTypes);
    EXPECT_EQ(std::vector<VARTYPE>(12, AnswerType), calls[3].argTypes);
    EXPECT_EQ(static_cast<unsigned>(DISPATCH_PROPERTYGET), calls[4].flags);
    EXPECT_TRUE(calls[4].argTypes.empty());
    for (const ProbeCall& call : calls) {
        EXPECT_EQ(Host(), call.host) << call.member;
        EXPECT_EQ(0u, call.namedCount) << call.member;
        // The end of the object is not a call and has no method flag to check. The property read
        // was checked above with its own flag.
        if (call.member != "Destroyed" && call.member != "CommandInitializeGUID") {
            EXPECT_EQ(static_cast<unsigned>(DISPATCH_METHOD), call.flags) << call.member;
        }
    }
}

// A row gives the answers file, the result Load must return and the member name of the first log
// entry. That name is "Error" when the text cannot be understood, because the complaint is logged
// ahead of Load itself.
struct LoadCase {
    const char* name;
    const char* answers;  // the .probe text; null: no file
    HRESULT load;
    const char* firstLogged;
};

// One object for all rows: "Load" reads the answers afresh each time, and
// logs beside the file it was given.
TEST_P(ProbeObjectDouble, LoadFailsWithoutAnswersOrWhenTold) {
    // A bare "fail" gives E_FAIL, and a number after the colon replaces it: 0x8007000E comes back
    // as E_OUTOFMEMORY. Four values for the five parameters of HasAddInProperties make the whole
    // file invalid. The last row shows that comments, blank lines and spaces around a key or value
    // do no harm.
    const LoadCase cases[] = {
        {"no answers file", nullptr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "Load"},
        {"told to fail", "Load=fail\r\n", E_FAIL, "Load"},
        {"told its result", "Load=fail:0x8007000E\r\n", E_OUTOFMEMORY, "Load"},
        {"an answer missing", "HasAddInProperties=1,1,1,1\r\n", E_INVALIDARG, "Error"},
        {"an unknown key", "HasMacro=1\r\n", E_INVALIDARG, "Error"},
        {"an answer that is no number", "HasStartUpDLLProperties=1,yes,1\r\n", E_INVALIDARG,
         "Error"},
        {"an empty file", "", S_OK, "Load"},
        {"comments and blank lines", "# answers\r\n\r\n  Load = 0 \r\n", S_OK, "Load"},
    };
    ComPtr<IDispatch> probe;
    ASSERT_EQ(S_OK, Create(&probe));
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A file name for each row gives it a log of its own, so the entries can be counted from
        // zero although the object is shared.
        const std::string server = m_folder / (std::string(c.name) + ".ocx");
        if (c.answers) {
            // Written as it stands: some of these are beyond what ProbeAnswers writes.
            KernelHandle file(CreateFileA((server + ".probe").c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            // The file is opened without sharing, so it must be closed before Load reads it. The
            // handle's scope ends with this block for that reason.
            ASSERT_NE(INVALID_HANDLE_VALUE, file.get());
            DWORD written = 0;
            // The row with empty text writes zero bytes but still leaves a file behind. That is
            // what separates it from the row with a null pointer, where Load finds no file.
            ASSERT_TRUE(WriteFile(file.get(), c.answers, lstrlenA(c.answers), &written, nullptr));
        }
        EXPECT_EQ(c.load, Load(probe.get(), server));
        // Nothing is answered for a file that did not load.
        std::vector<VARIANT_BOOL> answers(3, 0);
        // A loaded file without a line for this question still gives S_OK, so the result depends
        // on Load alone. After a failed Load the question is refused with E_UNEXPECTED, yet it is
        // logged.
        EXPECT_EQ(c.load == S_OK ? S_OK : E_UNEXPECTED,
                  Ask(probe.get(), L"HasStartUpDLLProperties", answers));

        const std::vector<ProbeCall> calls = ReadProbeLog(server);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(c.firstLogged, calls[0].member);
        // Skips the complaint where there is one. A row then has three entries (Error, Load, the
        // question) and otherwise two. The object is still alive here, so no entry for its end is
        // counted.
        const size_t first = calls[0].member == "Error" ? 1 : 0;
        ASSERT_EQ(calls.size(), first + 2);
        EXPECT_EQ("Load", calls[first].member);
        EXPECT_EQ(c.load, calls[first].result);
        EXPECT_EQ(server, calls[first].detail);
        EXPECT_EQ("HasStartUpDLLProperties", calls[first + 1].member);
    }
}

// A row pairs the text written for a property with the result, the variant type and, for strings,
// the text that must come back. A null text means there is no string to compare.
struct AnswerCase {
    const char* name;
    const char* member;
    const char* value;  // null: no line
    HRESULT result;
    VARTYPE type;
    const char* text;
};

TEST_P(ProbeObjectDouble, IdentifierPropertiesAnswerAsTold) {
    // Text is handed back without a check that it is a GUID. The word "empty" succeeds with
    // VT_EMPTY, and the prefix "i4:" gives a number. A property without a line fails with E_FAIL,
    // unlike a question without a line, which succeeds.
    const AnswerCase cases[] = {
        {"braced CLSID", "StartUpDLLGUID", "{6A0F3C11-2B4D-4E8A-9C7B-1D2E3F405162}", S_OK, VT_BSTR,
         "{6A0F3C11-2B4D-4E8A-9C7B-1D2E3F405162}"},
        {"any text", "AddInGUID", "not a GUID", S_OK, VT_BSTR, "not a GUID"},
        {"empty value", "AddInGUID", "empty", S_OK, VT_EMPTY, nullptr},
        {"a number", "CommandInitializeGUID", "i4:42", S_OK, VT_I4, nullptr},
        {"told to fail", "StartUpDLLGUID", "fail", E_FAIL, VT_EMPTY, nullptr},
        {"told its failure", "AddInGUID", "fail:0x80020003", DISP_E_MEMBERNOTFOUND, VT_EMPTY,
         nullptr},
        {"no line", "CommandInitializeGUID", nullptr, E_FAIL, VT_EMPTY, nullptr},
    };
    const std::string server = m_folder / "macro.dll";
    ComPtr<IDispatch> probe;
    ASSERT_EQ(S_OK, Create(&probe));
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from empty answers and writing the same file again keeps one row's line out of
        // the next. Without a value the file is still written, so Load succeeds and the missing
        // line is what gets tested.
        ProbeAnswers answers;
        if (c.value)
            answers.Value(c.member, c.value);
        answers.WriteFor(server);
        ASSERT_EQ(S_OK, Load(probe.get(), server));
        Variant value;
        EXPECT_EQ(c.result,
                  Call(probe.get(), Wide(c.member).c_str(), DISPATCH_PROPERTYGET, &value));
        EXPECT_EQ(c.type, value->vt);
        // The type was already compared above. Checking it again keeps a wrong type from having
        // some other member of the union read as a string pointer.
        if (c.text && value->vt == VT_BSTR) {
            EXPECT_EQ(c.text, Narrow(value->bstrVal));
        }
        if (c.type == VT_I4) {
            EXPECT_EQ(42, value->lVal);
        }
    }
}

TEST_P(ProbeObjectDouble, QuestionAndUnLoadResultsAsTold) {
    const std::string server = m_folder / "macro.dll";
    ProbeAnswers()
        .Fail("HasMacroProperties")
        .Fail("HasAddInProperties", DISP_E_EXCEPTION)
        .UnLoadResult(E_FAIL)
        .WriteFor(server);
    {
        ComPtr<IDispatch> probe;
        ASSERT_EQ(S_OK, Create(&probe));
        ASSERT_EQ(S_OK, Load(probe.get(), server));
        // Without a line a question stores nothing and succeeds.
        std::vector<VARIANT_BOOL> startUp(3, 0x5555);
        EXPECT_EQ(S_OK, Ask(probe.get(), L"HasStartUpDLLProperties", startUp));
        EXPECT_EQ(std::vector<VARIANT_BOOL>(3, 0x5555), startUp);
        // A question told to fail must leave the caller's values alone, so the zeros have to be
        // there afterwards.
        std::vector<VARIANT_BOOL> macro(12, 0);
        EXPECT_EQ(E_FAIL, Ask(probe.get(), L"HasMacroProperties", macro));
        EXPECT_EQ(std::vector<VARIANT_BOOL>(12, 0), macro);
        std::vector<VARIANT_BOOL> addIn(5, 0);
        EXPECT_EQ(DISP_E_EXCEPTION, Ask(probe.get(), L"HasAddInProperties", addIn));
        Variant unloaded;
        // The failure is only the reported result. The object is unloaded all the same, as the
        // refused question below shows.
        EXPECT_EQ(E_FAIL, Call(probe.get(), L"UnLoad", DISPATCH_METHOD, &unloaded));
        // Unloaded: no more answers.
        EXPECT_EQ(E_UNEXPECTED, Ask(probe.get(), L"HasStartUpDLLProperties", startUp));
    }
    const std::vector<ProbeCall> calls = LogAfterEnd(server);
    // HasStartUpDLLProperties appears twice because the question refused after UnLoad is logged
    // too.
    EXPECT_EQ((std::vector<std::string>{"Load", "HasStartUpDLLProperties", "HasMacroProperties",
                                        "HasAddInProperties", "UnLoad", "HasStartUpDLLProperties"}),
              ProbeMembersCalled(calls));
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(E_FAIL, calls[4].result);
}

TEST_P(ProbeObjectDouble, ReleasedWithoutUnLoadIsLoggedAsSuch) {
    const std::string server = m_folder / "macro.dll";
    ProbeAnswers()
        .Answers("HasStartUpDLLProperties", {ProbeYes, ProbeYes, ProbeYes})
        .WriteFor(server);
    {
        ComPtr<IDispatch> probe;
        ASSERT_EQ(S_OK, Create(&probe));
        ASSERT_EQ(S_OK, Load(probe.get(), server));
    }
    // The block above dropped the object without UnLoad, so the log must hold Load and the
    // object's end with nothing between them.
    const std::vector<ProbeCall> calls = LogAfterEnd(server);
    EXPECT_EQ(std::vector<std::string>{"Load"}, ProbeMembersCalled(calls));
    EXPECT_TRUE(ProbeDestroyed(calls));
}

// A row is one call made with the wrong arguments or the wrong kind of access. The argError field
// is an index into the argument array, which runs backwards: with three arguments, index 2 is the
// first declared parameter.
struct MisuseCase {
    const char* name;
    const wchar_t* member;
    WORD flags;
    std::vector<VARTYPE> types;  // of the arguments, in array order
    HRESULT result;
    UINT argError;  // checked for DISP_E_TYPEMISMATCH
};

TEST_P(ProbeObjectDouble, RefusesCallsOutsideTheContract) {
    const MisuseCase cases[] = {
        {"answer by value",
         L"HasStartUpDLLProperties",
         DISPATCH_METHOD,
         {AnswerType, VT_BOOL, AnswerType},
         DISP_E_TYPEMISMATCH,
         1},
        {"answer as a 32-bit number",
         L"HasStartUpDLLProperties",
         DISPATCH_METHOD,
         {AnswerType, AnswerType, VT_BYREF | VT_I4},
         DISP_E_TYPEMISMATCH,
         2},
        {"too few answers", L"HasAddInProperties", DISPATCH_METHOD,
         std::vector<VARTYPE>(4, AnswerType), DISP_E_BADPARAMCOUNT, 0},
        {"too many answers", L"HasMacroProperties", DISPATCH_METHOD,
         std::vector<VARTYPE>(13, AnswerType), DISP_E_BADPARAMCOUNT, 0},
        {"property called as a method",
         L"StartUpDLLGUID",
         DISPATCH_METHOD,
         {},
         DISP_E_MEMBERNOTFOUND,
         0},
        {"method read as a property",
         L"UnLoad",
         DISPATCH_PROPERTYGET,
         {},
         DISP_E_MEMBERNOTFOUND,
         0},
        {"file name by reference",
         L"Load",
         DISPATCH_METHOD,
         {VT_BYREF | VT_BSTR},
         DISP_E_TYPEMISMATCH,
         0},
    };
    const std::string server = m_folder / "macro.dll";
    ProbeAnswers().WriteFor(server);
    ComPtr<IDispatch> probe;
    ASSERT_EQ(S_OK, Create(&probe));
    ASSERT_EQ(S_OK, Load(probe.get(), server));
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        DISPID id = DISPID_UNKNOWN;
        // The id is looked up first and Invoke called directly, because the test needs the index
        // of the offending argument, which the InvokeByName calls in this file do not ask for.
        ASSERT_EQ(S_OK, GetDispIdOfName(probe.get(), c.member, &id));
        // Storage for the by-reference types a row may use. The vectors have their full size
        // before any address is taken, so the pointers stored in args stay valid through the call.
        std::vector<VARIANT_BOOL> answers(c.types.size(), 0);
        std::vector<LONG> numbers(c.types.size(), 0);
        std::vector<BSTR> texts(c.types.size(), nullptr);
        std::vector<VARIANT> args(c.types.size());
        for (size_t i = 0; i < args.size(); ++i) {
            VariantInit(&args[i]);
            args[i].vt = c.types[i];
            // The two exact types come first because the general VT_BYREF test below would match
            // them too and set the wrong pointer. A plain VT_BOOL takes no branch and keeps the
            // zero from the vector's initialisation, which is VARIANT_FALSE.
            if (c.types[i] == (VT_BYREF | VT_I4))
                args[i].plVal = &numbers[i];
            else if (c.types[i] == (VT_BYREF | VT_BSTR))
                args[i].pbstrVal = &texts[i];
            else if (c.types[i] & VT_BYREF)
                args[i].pboolVal = &answers[i];
        }
        DISPPARAMS params = {args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        Variant result;
        // Starts at a value that is no index in these arrays, so a mismatch reported without its
        // position would fail the comparison below.
        UINT argError = 0xFFFF;
        EXPECT_EQ(c.result, probe->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, c.flags, &params,
                                          result.get(), nullptr, &argError));
        if (c.result == DISP_E_TYPEMISMATCH) {
            EXPECT_EQ(c.argError, argError);
        }
    }
    // An unknown name is refused and logged with the name asked for.
    DISPID id = 0;
    // The helper answers E_FAIL, while the log keeps the object's own DISP_E_UNKNOWNNAME.
    EXPECT_EQ(E_FAIL, GetDispIdOfName(probe.get(), L"HasMacroProperty", &id));
    const std::vector<ProbeCall> calls = ReadProbeLog(server);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("GetIDsOfNames", calls.back().member);
    EXPECT_EQ("HasMacroProperty", calls.back().detail);
    EXPECT_EQ(DISP_E_UNKNOWNNAME, calls.back().result);
    // The mistyped answer is logged as it came.
    ASSERT_GE(calls.size(), 3u);
    // Entry 0 is Load and entry 1 the first row of the table. The name lookup before that call
    // succeeded and left no entry, or the index would be off by one.
    EXPECT_EQ((std::vector<VARTYPE>{AnswerType, VT_BOOL, AnswerType}), calls[1].argTypes);
    EXPECT_EQ(DISP_E_TYPEMISMATCH, calls[1].result);
}

// Runs each test above once per server. The function at the end gives the runs readable names,
// such as Servers/ProbeObjectDouble.ReleasedWithoutUnLoadIsLoggedAsSuch/InProcess.
INSTANTIATE_TEST_SUITE_P(Servers, ProbeObjectDouble,
                         testing::Values(ProbeServer::InProcess, ProbeServer::LocalServer),
                         [](const testing::TestParamInfo<ProbeServer>& row) {
                             return row.param == ProbeServer::InProcess ? "InProcess"
                                                                        : "LocalServer";
                         });

TEST(LargeTypeLibFixture, HoldsTwoThousandCreatableClassesWithTheCommandMembers) {
    ComPtr<ITypeLib> library;
    ASSERT_EQ(S_OK, LoadTypeLib(Wide(ProgramFolder() + "fixtures\\large\\large-2000.tlb").c_str(),
                                library.put()));
    // A lower bound, since the count covers type descriptions of any kind and not just classes.
    EXPECT_GE(library->GetTypeInfoCount(), 2000u);

    // The first, one from the middle and the last of the indexes 0 to 1999. Checking these keeps
    // the test short and still covers both ends of the range.
    for (unsigned index : {0u, 1234u, 1999u}) {
        SCOPED_TRACE(index);
        const GUID guid = large_typelib::ClassGuid(index);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(guid, info.put()));
        // A TYPEATTR has to be given back to the ITypeInfo it came from. This is declared after
        // info and so is destroyed before it.
        TypeAttributes attributes(info.get());
        ASSERT_EQ(S_OK, info->GetTypeAttr(attributes.put()));
        const TYPEKIND kind = attributes->typekind;
        const WORD typeFlags = attributes->wTypeFlags;
        EXPECT_EQ(TKIND_COCLASS, kind);
        EXPECT_TRUE(typeFlags & TYPEFLAG_FCANCREATE);

        Bstr name;
        ASSERT_EQ(S_OK,
                  info->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr));
        char expected[32];
        // The index is padded to four digits, so 0 gives LargeCommand0000 and 1234 gives
        // LargeCommand1234. That is 16 characters and the terminator, well within the buffer.
        wsprintfA(expected, "LargeCommand%04u", index);
        EXPECT_EQ(expected, Narrow(name.get()));

        // The class's members are found through its default interface, as the
        // inspection asks for them.
        for (const wchar_t* member : {L"Command_Initialize", L"Dialog", L"PreferredHeight"}) {
            // GetIDsOfNames takes an array of non-const strings, hence the cast.
            LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
            MEMBERID id = MEMBERID_NIL;
            EXPECT_EQ(S_OK, info->GetIDsOfNames(names, 1, &id)) << Narrow(member);
        }
        // The counterpart to the loop above: a name the class does not have must fail, or the
        // successes would prove nothing.
        LPOLESTR absent[] = {const_cast<LPOLESTR>(L"RibbonBar")};
        MEMBERID id = MEMBERID_NIL;
        EXPECT_NE(S_OK, info->GetIDsOfNames(absent, 1, &id));
    }
}

}  // namespace
