// Late-bound calls by name, against a hand-made automation object that
// answers from a member table and records what it was asked.
#include <gtest/gtest.h>

#include "Handles.h"
#include "ImportPatch.h"
#include "udisp.h"

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace quenzel;

namespace {

// What one GetIDsOfNames call asked. The name is copied because the caller's string may be gone by
// the time a test looks; it is the first name only, and count tells how many there were.
struct NameLookup {
    bool nullIid;
    UINT count;
    LCID locale;
    std::wstring name;
};

// What one Invoke call received, noted on entry. The args and result pointers are kept for
// comparing identity and must not be followed later: for an intermediate step of a path they may
// point to storage that no longer exists.
struct InvokeCall {
    DISPID id;
    bool nullIid;
    LCID locale;
    WORD flags;
    VARIANTARG* args;
    UINT argCount;
    UINT namedCount;
    DISPID named;
    VARIANT* result;
    // Noted before the member answers, since the answer overwrites the type. VT_ILLEGAL means that
    // no result was passed.
    VARTYPE resultTypeOnEntry;
    bool exceptionGiven;
    bool argErrorGiven;
    UINT argErrorOnEntry;
};

using Value = std::function<void(VARIANT*)>;
using Answer = std::function<HRESULT(WORD flags, VARIANT* result)>;

// Lives on the stack of its test: the count starts at the test's own
// reference and a release to zero frees nothing, so a wrong count shows as a
// number rather than as a crash.
class TestDispatch : public IDispatch {
public:
    // Ids are positions counted from 1, so the first member added gets 1 and its entry is at index
    // 0. Members are never removed, which keeps ids already given out valid.
    DISPID Add(std::wstring name, Answer answer) {
        m_members.push_back({std::move(name), std::move(answer)});
        return static_cast<DISPID>(m_members.size());
    }
    DISPID IdOf(const std::wstring& name) const {
        // An exact, case-sensitive comparison; with two members of one name the first wins.
        for (size_t i = 0; i < m_members.size(); ++i)
            if (m_members[i].name == name)
                return static_cast<DISPID>(i + 1);
        // This is -1, a value Invoke below turns down as out of range.
        return DISPID_UNKNOWN;
    }
    // What GetIDsOfNames says when it knows every name it is asked.
    void AnswerNamesWith(HRESULT hr) { m_namesAnswer = hr; }

    LONG Refs() const { return m_refs; }
    // AddRef and Release calls are counted apart from the count itself: a matched pair leaves
    // Refs() at 1 but still shows here, which is how tests prove that an object was not touched at
    // all.
    int AddRefCalls() const { return m_addRefCalls; }
    int ReleaseCalls() const { return m_releaseCalls; }
    const std::vector<NameLookup>& Lookups() const { return m_lookups; }
    const std::vector<InvokeCall>& Calls() const { return m_calls; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            // The pointer handed out carries a reference of its own, as COM requires.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        ++m_addRefCalls;
        return static_cast<ULONG>(++m_refs);
    }
    ULONG STDMETHODCALLTYPE Release() override {
        ++m_releaseCalls;
        // Nothing is deleted at zero, and a count below zero is simply reported back.
        return static_cast<ULONG>(--m_refs);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        // Noted before the answer is worked out, so failed lookups are recorded too. The test on
        // count and names[0] keeps a null from reaching the string constructor.
        m_lookups.push_back({iid == IID_NULL, count, locale, count && names[0] ? names[0] : L""});
        // The prepared answer stands only if all names are known; one unknown name replaces it
        // with DISP_E_UNKNOWNNAME. The ids are filled in either way, so with S_FALSE prepared a
        // lookup of "Run" still stores a valid id, and the caller has to judge by the HRESULT.
        HRESULT hr = m_namesAnswer;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = IdOf(names[i]);
            if (ids[i] == DISPID_UNKNOWN)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argError) override {
        // Noted before the id is checked, so refused calls count as well. The named id is read
        // only when there is a named argument, because the pointer to the list may be null
        // otherwise.
        m_calls.push_back({id, iid == IID_NULL, locale, flags, parameters->rgvarg,
                           parameters->cArgs, parameters->cNamedArgs,
                           parameters->cNamedArgs ? parameters->rgdispidNamedArgs[0] : 0, result,
                           result ? V_VT(result) : static_cast<VARTYPE>(VT_ILLEGAL),
                           exception != nullptr, argError != nullptr, argError ? *argError : 0u});
        // Valid ids run from 1 to the number of members. Zero and negative ids are turned away
        // first, so the cast to size_t cannot make a huge number of them.
        if (id < 1 || static_cast<size_t>(id) > m_members.size())
            return DISP_E_MEMBERNOTFOUND;
        return m_members[static_cast<size_t>(id) - 1].answer(flags, result);
    }

private:
    struct Member {
        std::wstring name;
        Answer answer;
    };
    std::vector<Member> m_members;
    HRESULT m_namesAnswer = S_OK;
    // The test's own reference. An object that has been borrowed and given back reads 1 again.
    LONG m_refs = 1;
    int m_addRefCalls = 0;
    int m_releaseCalls = 0;
    std::vector<NameLookup> m_lookups;
    std::vector<InvokeCall> m_calls;
};

// The number is captured by value, so the returned function can be stored in a member and run on
// any number of calls.
Value Number(LONG number) {
    return [number](VARIANT* out) {
        V_VT(out) = VT_I4;
        V_I4(out) = number;
    };
}
Value Object(TestDispatch* object) {
    return [object](VARIANT* out) {
        // A VARIANT of type VT_DISPATCH owns a reference, which clearing it releases. Without this
        // AddRef each fetch would take one reference too many away. The captured pointer itself
        // holds none, so the object has to outlive the member that returns it.
        object->AddRef();
        V_VT(out) = VT_DISPATCH;
        V_DISPATCH(out) = object;
    };
}
// The type says object but the pointer is null, so a caller that looks at the type alone would go
// on to call through null.
Value NullObject() {
    return [](VARIANT* out) {
        V_VT(out) = VT_DISPATCH;
        V_DISPATCH(out) = nullptr;
    };
}
Value Text(const wchar_t* text) {
    return [text](VARIANT* out) {
        V_VT(out) = VT_BSTR;
        // A new string on each call, because the receiver of the VARIANT frees it.
        V_BSTR(out) = SysAllocString(text);
    };
}

Answer Property(Value value) {
    return [value](WORD flags, VARIANT* result) -> HRESULT {
        // A bit test, so a call made with DISPATCH_METHOD | DISPATCH_PROPERTYGET is accepted too.
        // A plain method call or a put gets DISP_E_MEMBERNOTFOUND.
        if (!(flags & DISPATCH_PROPERTYGET))
            return DISP_E_MEMBERNOTFOUND;
        // Callers may pass no result; the value is then not produced, so no reference or string is
        // left without an owner.
        if (result)
            value(result);
        return S_OK;
    };
}
Answer Method(Value value) {
    return [value](WORD flags, VARIANT* result) -> HRESULT {
        // Refusing a plain property get with DISP_E_MEMBERNOTFOUND is what makes a path try the
        // member a second time, as a method.
        if (!(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        if (result)
            value(result);
        return S_OK;
    };
}
// Takes any flags and leaves the result alone.
Answer Accepting() {
    return [](WORD, VARIANT*) -> HRESULT { return S_OK; };
}
// Answers whatever the flags are, so "c" can end a path both for a get and for a method call.
Answer AnyCall(Value value) {
    return [value](WORD, VARIANT* result) -> HRESULT {
        if (result)
            value(result);
        return S_OK;
    };
}
Answer PutByReferenceOnly() {
    return [](WORD flags, VARIANT*) -> HRESULT {
        // Equality, not a bit test: the combination of both put flags, 0x0C, is refused, and so is
        // a plain put, 0x04. The retry tests rely on both.
        return flags == DISPATCH_PROPERTYPUTREF ? S_OK : DISP_E_MEMBERNOTFOUND;
    };
}
Answer Failing(HRESULT hr) {
    return [hr](WORD, VARIANT*) { return hr; };
}
// Two different codes make it visible which of the two attempts a caller passes on.
Answer FailingAs(HRESULT asProperty, HRESULT asMethod) {
    return [asProperty, asMethod](WORD flags, VARIANT*) {
        return flags & DISPATCH_METHOD ? asMethod : asProperty;
    };
}

// One name at the limit of 50 for a segment followed by a dot, one just over it and one well over.
// The letters differ so that a name wrongly cut to 50 characters cannot match Fifty by accident.
const std::wstring Fifty(50, L'F');
const std::wstring FiftyOne(51, L'G');
const std::wstring Sixty(60, L'S');
// Compared in full, with number and line feed, so a change to the report has to be repeated here.
// 0x80004005 is E_FAIL, the code the refused calls return.
const char* const LongSegmentReport = "quenzel: services\\daxutil\\udisp(135): 0x80004005\n";

// Global because RecordReport has the plain signature of OutputDebugStringA and gets no context to
// find its test by.
std::vector<std::string> g_reports;
// Called through an import entry meant for OutputDebugStringA, so calling convention and
// parameters have to match that function. The text is copied at once, and null becomes an empty
// string.
void WINAPI RecordReport(LPCSTR text) { g_reports.emplace_back(text ? text : ""); }

// root.a.b.c, and around it members for each way a call can go.
class DispatchBench : public testing::Test {
protected:
    // The three objects are complete when this body runs, so the addresses of a and b can be
    // captured although both are declared after root.
    DispatchBench() {
        root.Add(L"Value", Property(Number(42)));
        root.Add(L"Run", Method(Number(7)));
        root.Add(L"Ref", PutByReferenceOnly());
        root.Add(L"Any", Accepting());
        // Fails with a code other than DISP_E_MEMBERNOTFOUND, which must not lead to a retry.
        root.Add(L"Strict", Failing(DISP_E_BADVARTYPE));
        root.Add(L"a", Property(Object(&a)));
        root.Add(L"m", Method(Object(&b)));
        // Neither way works. The property attempt gives DISP_E_MEMBERNOTFOUND and the method
        // attempt DISP_E_BADPARAMCOUNT, so the result shows which failure wins.
        root.Add(L"broken", FailingAs(DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT));
        root.Add(L"number", Property(Number(5)));
        root.Add(L"nothing", Property(NullObject()));
        root.Add(L"text", Property(Text(L"not an object")));
        root.Add(Fifty, Property(Object(&a)));
        // Known to the object, so only the length can refuse it.
        root.Add(FiftyOne, Property(Object(&a)));

        a.Add(L"b", Property(Object(&b)));
        a.Add(L"Ref", PutByReferenceOnly());
        // Known here too, so a refusal inside a path is again due to length alone.
        a.Add(FiftyOne, Property(Object(&b)));
        // Longer than a segment before a dot may be, for use as the last segment, where that limit
        // does not apply.
        a.Add(Sixty, Property(Number(60)));

        b.Add(L"c", AnyCall(Number(99)));
    }

    void SetUp() override {
        // The list outlives each test, so what the previous one recorded has to go first.
        g_reports.clear();
        SetEnvironmentVariableA("QUENZEL_TRACE", "1");
        // Without the patch no report would ever arrive, and the checks that g_reports is empty
        // would pass without meaning anything.
        ASSERT_TRUE(m_patch.Installed());
    }
    void TearDown() override {
        SetEnvironmentVariableA("QUENZEL_TRACE", nullptr);
        // The object handed in is borrowed; what a path fetches is let go.
        EXPECT_EQ(root.AddRefCalls(), 0);
        // Stricter than the count: even a matched AddRef and Release on root would fail here.
        // Objects a and b are fetched along the way, so for them only the final count matters.
        EXPECT_EQ(root.ReleaseCalls(), 0);
        EXPECT_EQ(root.Refs(), 1);
        EXPECT_EQ(a.Refs(), 1);
        EXPECT_EQ(b.Refs(), 1);
    }

    TestDispatch root;
    TestDispatch a;
    TestDispatch b;

private:
    // A null name gives the module of the test program itself, so calls to OutputDebugStringA made
    // through its import table end up in RecordReport while the fixture exists.
    ImportPatch m_patch{GetModuleHandleA(nullptr), nullptr, "OutputDebugStringA",
                        reinterpret_cast<const void*>(&RecordReport)};
};

// --- GetDispIdOfName --------------------------------------------------------

struct IdRow {
    // Also becomes part of the test's name, so in each table the labels must be unique and made of
    // letters and digits.
    const char* label;
    const wchar_t* name;
    HRESULT namesAnswer;
    HRESULT expected;
};
// Lets googletest print the label instead of the raw bytes of the row. It is found through the
// row's type and so has to be in the same namespace; the other row types have one for the same
// reason.
void PrintTo(const IdRow& row, std::ostream* out) { *out << row.label; }

// Only S_OK exactly counts as found. S_FALSE and 0x00040001 are success codes as well, so a check
// with SUCCEEDED would let them through and fail these rows.
const IdRow IdRows[] = {
    {"Known", L"Run", S_OK, S_OK},
    {"Unknown", L"Nobody", S_OK, E_FAIL},
    {"KnownButSFalse", L"Run", S_FALSE, E_FAIL},
    {"KnownButOtherSuccess", L"Run", static_cast<HRESULT>(0x00040001), E_FAIL},
    {"KnownButFailure", L"Run", E_OUTOFMEMORY, E_FAIL},
};

class DispatchIdOfName : public DispatchBench, public testing::WithParamInterface<IdRow> {};

TEST_P(DispatchIdOfName, AnswersSOkOrEFail) {
    const IdRow& row = GetParam();
    root.AnswerNamesWith(row.namesAnswer);
    DISPID id = 12345;
    EXPECT_EQ(GetDispIdOfName(&root, row.name, &id), row.expected);
    // The id is checked only on success. After a failure its content is left open, so callers
    // should not use it.
    if (row.expected == S_OK) {
        EXPECT_EQ(id, root.IdOf(row.name));
    }
    // One lookup per call also in the failing rows: the name is not asked for a second time.
    ASSERT_EQ(root.Lookups().size(), 1u);
    EXPECT_TRUE(root.Lookups()[0].nullIid);
    EXPECT_EQ(root.Lookups()[0].count, 1u);
    EXPECT_EQ(root.Lookups()[0].locale, 0u);
    EXPECT_EQ(root.Lookups()[0].name, row.name);
    EXPECT_TRUE(root.Calls().empty());
    EXPECT_TRUE(g_reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, DispatchIdOfName, testing::ValuesIn(IdRows),
                         [](const testing::TestParamInfo<IdRow>& row) { return row.param.label; });

// A name the object does not take is E_FAIL whatever the object said, and
// nothing is invoked or reported.
struct UnknownNameRow {
    const char* label;
    const wchar_t* name;
    unsigned flags;
    HRESULT namesAnswer;
};
void PrintTo(const UnknownNameRow& row, std::ostream* out) { *out << row.label; }

// The path rows have no dot in the name, so they must fare just like the plain ones.
// DISP_E_UNKNOWNLCID in the last row must come out as E_FAIL.
const UnknownNameRow UnknownNameRows[] = {
    {"Unknown", L"Nobody", DISPATCH_METHOD, S_OK},
    {"UnknownAsPath", L"Nobody", DISPATCH_METHOD | InvokeDottedPath, S_OK},
    {"SFalse", L"Run", DISPATCH_METHOD, S_FALSE},
    {"SFalseAsPath", L"Run", DISPATCH_METHOD | InvokeDottedPath, S_FALSE},
    {"Failure", L"Run", DISPATCH_METHOD, DISP_E_UNKNOWNLCID},
};

class InvokeUnknownName : public DispatchBench,
                          public testing::WithParamInterface<UnknownNameRow> {};

TEST_P(InvokeUnknownName, GivesEFailWithoutInvoking) {
    const UnknownNameRow& row = GetParam();
    root.AnswerNamesWith(row.namesAnswer);
    Variant result;
    EXPECT_EQ(InvokeByName(&root, row.name, row.flags, result.get(), 0, nullptr), E_FAIL);
    EXPECT_EQ(root.Lookups().size(), 1u);
    EXPECT_TRUE(root.Calls().empty());
    EXPECT_TRUE(g_reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, InvokeUnknownName, testing::ValuesIn(UnknownNameRows),
                         [](const testing::TestParamInfo<UnknownNameRow>& row) {
                             return row.param.label;
                         });

// --- What Invoke receives ---------------------------------------------------

struct ParametersRow {
    const char* label;
    unsigned flags;
    // A put has to name its new value with DISPID_PROPERTYPUT, as automation requires; gets and
    // method calls name nothing.
    UINT namedCount;
};
void PrintTo(const ParametersRow& row, std::ostream* out) { *out << row.label; }

const ParametersRow ParametersRows[] = {
    {"Method", DISPATCH_METHOD, 0},
    {"Get", DISPATCH_PROPERTYGET, 0},
    {"MethodOrGet", DISPATCH_METHOD | DISPATCH_PROPERTYGET, 0},
    {"Put", DISPATCH_PROPERTYPUT, 1},
    {"PutRef", DISPATCH_PROPERTYPUTREF, 1},
    {"PutAndPutRef", DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF, 1},
};

class DispatchParameters : public DispatchBench,
                           public testing::WithParamInterface<ParametersRow> {};

TEST_P(DispatchParameters, ArgumentsGoThroughUnchanged) {
    const ParametersRow& row = GetParam();
    // Two plain integers, which own nothing and need no clearing.
    VARIANT args[2];
    V_VT(&args[0]) = VT_I4;
    V_I4(&args[0]) = 10;
    V_VT(&args[1]) = VT_I4;
    V_I4(&args[1]) = 20;
    Variant result;
    // "Any" accepts all flags, so one call serves every row and no put is repeated.
    EXPECT_EQ(InvokeByDispId(&root, root.IdOf(L"Any"), row.flags, result.get(), 2, args), S_OK);
    ASSERT_EQ(root.Calls().size(), 1u);
    const InvokeCall& call = root.Calls()[0];
    EXPECT_EQ(call.id, root.IdOf(L"Any"));
    EXPECT_TRUE(call.nullIid);
    EXPECT_EQ(call.locale, 0u);
    EXPECT_EQ(call.flags, row.flags);
    // Compares addresses: the object gets the caller's own array, not a copy.
    EXPECT_EQ(call.args, args);
    EXPECT_EQ(call.argCount, 2u);
    EXPECT_EQ(call.namedCount, row.namedCount);
    if (row.namedCount) {
        EXPECT_EQ(call.named, DISPID_PROPERTYPUT);
    }
    EXPECT_EQ(call.result, result.get());
    EXPECT_TRUE(call.exceptionGiven);
    EXPECT_TRUE(call.argErrorGiven);
    // 0 would be the index of a real argument, so the start value of -1 tells an argument error
    // that was never set from one about element 0.
    EXPECT_EQ(call.argErrorOnEntry, static_cast<UINT>(-1));
    // Element 0 is still the caller's, in place and untouched.
    EXPECT_EQ(V_VT(&args[0]), VT_I4);
    EXPECT_EQ(V_I4(&args[0]), 10);
}

INSTANTIATE_TEST_SUITE_P(Rows, DispatchParameters, testing::ValuesIn(ParametersRows),
                         [](const testing::TestParamInfo<ParametersRow>& row) {
                             return row.param.label;
                         });

TEST_F(DispatchBench, NoArgumentsGiveAnEmptyList) {
    EXPECT_EQ(InvokeByName(&root, L"Run", DISPATCH_METHOD, nullptr, 0, nullptr), S_OK);
    ASSERT_EQ(root.Calls().size(), 1u);
    // With no arguments the caller's null goes through as it is.
    EXPECT_EQ(root.Calls()[0].args, nullptr);
    EXPECT_EQ(root.Calls()[0].argCount, 0u);
    EXPECT_EQ(root.Calls()[0].namedCount, 0u);
}

// --- The put-by-reference retry ---------------------------------------------

struct PutRow {
    const char* label;
    const wchar_t* name;
    unsigned flags;
    HRESULT expected;
    // The flags of each Invoke in order. 0x02 is a get, 0x04 a put, 0x08 a put by reference, 0x05
    // a method call combined with a put, and 0x0C both puts.
    std::vector<WORD> invoked;
};
void PrintTo(const PutRow& row, std::ostream* out) { *out << row.label; }

// A second call happens when three things meet: the flags contain a put, they do not already
// contain a put by reference, and the object says DISP_E_MEMBERNOTFOUND. With flags 0x05 the
// second call is 0x08 alone, without the method bit. "Value" knows neither put, so both are tried
// and the failure is returned.
const PutRow PutRows[] = {
    {"PutRetriedAsPutRef", L"Ref", DISPATCH_PROPERTYPUT, S_OK, {0x04, 0x08}},
    {"RetryFlagsAreExactlyPutRef",
     L"Ref",
     DISPATCH_METHOD | DISPATCH_PROPERTYPUT,
     S_OK,
     {0x05, 0x08}},
    {"PutAndPutRefNotRetried",
     L"Ref",
     DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF,
     DISP_E_MEMBERNOTFOUND,
     {0x0C}},
    {"PutRefAlone", L"Ref", DISPATCH_PROPERTYPUTREF, S_OK, {0x08}},
    {"RetryFailsToo", L"Value", DISPATCH_PROPERTYPUT, DISP_E_MEMBERNOTFOUND, {0x04, 0x08}},
    {"OtherFailureNotRetried", L"Strict", DISPATCH_PROPERTYPUT, DISP_E_BADVARTYPE, {0x04}},
    {"GetNotRetried", L"Ref", DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND, {0x02}},
};

class InvokePut : public DispatchBench, public testing::WithParamInterface<PutRow> {};

TEST_P(InvokePut, RetriesOnlyAPlainPutTheObjectDoesNotKnow) {
    const PutRow& row = GetParam();
    VARIANT value[1];
    V_VT(&value[0]) = VT_I4;
    V_I4(&value[0]) = 3;
    Variant result;
    EXPECT_EQ(InvokeByName(&root, row.name, row.flags, result.get(), 1, value), row.expected);
    // Fatal, because the loop indexes the recorded calls by the expected count.
    ASSERT_EQ(root.Calls().size(), row.invoked.size());
    for (size_t i = 0; i < row.invoked.size(); ++i) {
        const InvokeCall& call = root.Calls()[i];
        EXPECT_EQ(call.flags, row.invoked[i]) << "call " << i;
        EXPECT_EQ(call.id, root.IdOf(row.name));
        EXPECT_EQ(call.args, value);
        EXPECT_EQ(call.argCount, 1u);
        EXPECT_EQ(call.result, result.get());
        // Worked out from the caller's flags for both calls: the retry keeps the named argument,
        // the array and the result pointer and changes nothing but the flags.
        EXPECT_EQ(call.namedCount, (row.flags & InvokePutMask) ? 1u : 0u);
        if (call.namedCount) {
            EXPECT_EQ(call.named, DISPID_PROPERTYPUT);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, InvokePut, testing::ValuesIn(PutRows),
                         [](const testing::TestParamInfo<PutRow>& row) { return row.param.label; });

TEST_F(DispatchBench, PutByDispIdIsRetriedToo) {
    VARIANT value[1];
    V_VT(&value[0]) = VT_I4;
    V_I4(&value[0]) = 3;
    // The retry does not depend on the lookup by name: a caller that already has the id gets it as
    // well.
    EXPECT_EQ(InvokeByDispId(&root, root.IdOf(L"Ref"), DISPATCH_PROPERTYPUT, nullptr, 1, value),
              S_OK);
    ASSERT_EQ(root.Calls().size(), 2u);
    EXPECT_EQ(root.Calls()[1].flags, DISPATCH_PROPERTYPUTREF);
    EXPECT_EQ(root.Calls()[1].result, nullptr);
}

// --- The result VARIANT -----------------------------------------------------

TEST_F(DispatchBench, NoResultIsAllowed) {
    EXPECT_EQ(InvokeByName(&root, L"Value", DISPATCH_PROPERTYGET, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(InvokeByDispId(&root, root.IdOf(L"Run"), DISPATCH_METHOD, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(
        InvokeByName(&root, L"a.b.c", DISPATCH_METHOD | InvokeDottedPath, nullptr, 0, nullptr),
        S_OK);
    // Value, Run and the first step "a" of the path. The walk goes on through a to b although the
    // caller wanted no result.
    ASSERT_EQ(root.Calls().size(), 3u);
    EXPECT_EQ(root.Calls()[0].result, nullptr);
    EXPECT_EQ(root.Calls()[1].result, nullptr);
    ASSERT_EQ(b.Calls().size(), 1u);
    // The caller's null reaches the last member as null; the steps before it need a result of
    // their own to go on from.
    EXPECT_EQ(b.Calls()[0].result, nullptr);
}

TEST_F(DispatchBench, GivenResultIsInitialisedBeforeTheCall) {
    Variant result;
    // Stale contents of a type that owns nothing, so overwriting them leaks nothing.
    V_VT(result.get()) = VT_I4;
    V_I4(result.get()) = -1;
    EXPECT_EQ(InvokeByName(&root, L"Value", DISPATCH_PROPERTYGET, result.get(), 0, nullptr), S_OK);
    ASSERT_EQ(root.Calls().size(), 1u);
    // The caller's VT_I4 with -1 is already gone when the object sees the result, so an object
    // that looks at the type first finds it empty.
    EXPECT_EQ(root.Calls()[0].resultTypeOnEntry, VT_EMPTY);
    EXPECT_EQ(V_VT(result.get()), VT_I4);
    EXPECT_EQ(V_I4(result.get()), 42);
}

TEST_F(DispatchBench, GivenResultIsInitialisedWhenTheCallFails) {
    VARIANT result;
    V_VT(&result) = VT_I4;
    V_I4(&result) = -1;
    EXPECT_EQ(InvokeByDispId(&root, root.IdOf(L"Strict"), DISPATCH_METHOD, &result, 0, nullptr),
              DISP_E_BADVARTYPE);
    // "Strict" never writes to the result, so the empty type comes from the call's own
    // preparation. A caller can clear the result after a failure without touching stale contents.
    EXPECT_EQ(V_VT(&result), VT_EMPTY);
}

TEST_F(DispatchBench, AnyTypeOfResultBelongsToTheCaller) {
    Variant result;
    EXPECT_EQ(InvokeByName(&root, L"a", DISPATCH_PROPERTYGET, result.get(), 0, nullptr), S_OK);
    // Fatal, because reading the pointer from a VARIANT of another type would give nonsense.
    ASSERT_EQ(V_VT(result.get()), VT_DISPATCH);
    EXPECT_EQ(V_DISPATCH(result.get()), static_cast<IDispatch*>(&a));
    // One reference for the test and one owned by the result. The call hands the second over
    // instead of releasing it, and reset gives it back.
    EXPECT_EQ(a.Refs(), 2);
    result.reset();
    EXPECT_EQ(a.Refs(), 1);
}

// --- Dotted paths -----------------------------------------------------------

struct PathRow {
    const char* label;
    std::wstring name;
    unsigned flags;
    HRESULT expected;
    // 0 also means "do not check", as in the put row, where the object leaves the result alone.
    LONG value;  // of the result, when the call succeeds and gives one
    bool reported;
};
void PrintTo(const PathRow& row, std::ostream* out) { *out << row.label; }

const unsigned PathGet = DISPATCH_PROPERTYGET | InvokeDottedPath;
const unsigned PathMethod = DISPATCH_METHOD | InvokeDottedPath;

// In "a.b.c" root gives a, a gives b, and only c is called with the caller's flags. "m.c" first
// fails as a property and then works as a method. A segment before a dot may have 50 characters
// but not 51, and going over is the one failure here that is reported; the last segment may have
// 60. Without the path flag "a.b.c" is looked up as one name, which root does not know.
const PathRow PathRows[] = {
    {"NoDotIsAPlainGet", L"Value", PathGet, S_OK, 42, false},
    {"NoDotIsAPlainCall", L"Run", PathMethod, S_OK, 7, false},
    {"ThreeSegments", L"a.b.c", PathGet, S_OK, 99, false},
    {"ThreeSegmentsCalled", L"a.b.c", PathMethod, S_OK, 99, false},
    {"IntermediateOnlyAMethod", L"m.c", PathGet, S_OK, 99, false},
    {"IntermediateNeitherGivesTheMethodsFailure", L"broken.c", PathGet, DISP_E_BADPARAMCOUNT, 0,
     false},
    {"IntermediateUnknown", L"missing.c", PathGet, E_FAIL, 0, false},
    {"LastUnknown", L"a.missing", PathGet, E_FAIL, 0, false},
    {"EmptyFirstSegment", L".c", PathGet, E_FAIL, 0, false},
    {"EmptyLastSegment", L"a.", PathGet, E_FAIL, 0, false},
    {"DotsAreOrdinaryWithoutThePathFlag", L"a.b.c", DISPATCH_PROPERTYGET, E_FAIL, 0, false},
    {"IntermediateNumber", L"number.c", PathGet, DISP_E_TYPEMISMATCH, 0, false},
    {"IntermediateNullObject", L"nothing.c", PathGet, DISP_E_TYPEMISMATCH, 0, false},
    {"IntermediateText", L"text.c", PathGet, DISP_E_TYPEMISMATCH, 0, false},
    {"FirstSegmentOfFifty", Fifty + L".b.c", PathGet, S_OK, 99, false},
    {"FirstSegmentOfFiftyOne", FiftyOne + L".b.c", PathGet, E_FAIL, 0, true},
    {"InnerSegmentOfFiftyOne", L"a." + FiftyOne + L".c", PathGet, E_FAIL, 0, true},
    {"LastSegmentIsNotLimited", L"a." + Sixty, PathGet, S_OK, 60, false},
    {"PutAtTheEndOfAPath", L"a.Ref", DISPATCH_PROPERTYPUT | InvokeDottedPath, S_OK, 0, false},
};

class InvokePath : public DispatchBench, public testing::WithParamInterface<PathRow> {};

TEST_P(InvokePath, WalksFromObjectToObject) {
    const PathRow& row = GetParam();
    Variant result;
    // The null argument array goes with a count of 0, also in the put row, where this test looks
    // at the way through the path and not at the value.
    EXPECT_EQ(InvokeByName(&root, row.name.c_str(), row.flags, result.get(), 0, nullptr),
              row.expected);
    if (row.expected == S_OK && row.value) {
        EXPECT_EQ(V_VT(result.get()), VT_I4);
        EXPECT_EQ(V_I4(result.get()), row.value);
    }
    // Exactly one report for a segment that is too long and none for the other failures, such as
    // unknown names or results that are no object.
    if (row.reported) {
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0], LongSegmentReport);
        // Refused before the object is asked anything.
        EXPECT_TRUE(b.Lookups().empty());
    } else {
        EXPECT_TRUE(g_reports.empty());
    }
    // The path flag is this library's own and no part of the automation interface, so none of the
    // three objects may ever see it.
    for (const TestDispatch* object : {&root, &a, &b})
        for (const InvokeCall& call : object->Calls())
            EXPECT_FALSE(call.flags & InvokeDottedPath);
}

INSTANTIATE_TEST_SUITE_P(Rows, InvokePath, testing::ValuesIn(PathRows),
                         [](const testing::TestParamInfo<PathRow>& row) {
                             return row.param.label;
                         });

TEST_F(DispatchBench, PathFlagWithoutDotIsDroppedBeforeInvoke) {
    EXPECT_EQ(
        InvokeByName(&root, L"Any", DISPATCH_PROPERTYPUT | InvokeDottedPath, nullptr, 0, nullptr),
        S_OK);
    ASSERT_EQ(root.Calls().size(), 1u);
    // The flag is taken off even when there is no path to walk, and the put that remains still
    // gets its named argument.
    EXPECT_EQ(root.Calls()[0].flags, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(root.Calls()[0].namedCount, 1u);
}

TEST_F(DispatchBench, FirstSegmentTooLongIsRefusedBeforeAnyLookup) {
    EXPECT_EQ(InvokeByName(&root, (FiftyOne + L".b").c_str(), PathGet, nullptr, 0, nullptr),
              E_FAIL);
    // The length is checked before root is asked anything, although root knows the name and would
    // have answered.
    EXPECT_TRUE(root.Lookups().empty());
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], LongSegmentReport);
}

TEST_F(DispatchBench, SegmentOfFiftyIsLookedUpWhole) {
    EXPECT_EQ(InvokeByName(&root, (Fifty + L".b").c_str(), PathGet, nullptr, 0, nullptr), S_OK);
    ASSERT_FALSE(root.Lookups().empty());
    // Cutting even one character would change the name recorded here.
    EXPECT_EQ(root.Lookups()[0].name, Fifty);
}

TEST_F(DispatchBench, LastSegmentGetsTheCallersFlagsAndArguments) {
    VARIANT args[2];
    V_VT(&args[0]) = VT_I4;
    V_I4(&args[0]) = 1;
    V_VT(&args[1]) = VT_I4;
    V_I4(&args[1]) = 2;
    Variant result;
    // The combined flags matter: each of the two bits has to arrive, so a walk that picked one of
    // them would be noticed.
    EXPECT_EQ(
        InvokeByName(&root, L"a.b.c", DISPATCH_METHOD | DISPATCH_PROPERTYGET | InvokeDottedPath,
                     result.get(), 2, args),
        S_OK);
    ASSERT_EQ(b.Calls().size(), 1u);
    const InvokeCall& call = b.Calls()[0];
    EXPECT_EQ(call.id, b.IdOf(L"c"));
    EXPECT_EQ(call.flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    // The same array and the same result pointer as the caller's, handed over only at the end of
    // the path.
    EXPECT_EQ(call.args, args);
    EXPECT_EQ(call.argCount, 2u);
    EXPECT_EQ(call.namedCount, 0u);
    EXPECT_EQ(call.result, result.get());
}

TEST_F(DispatchBench, IntermediateReadAsPropertyWithoutArguments) {
    VARIANT args[1];
    V_VT(&args[0]) = VT_I4;
    V_I4(&args[0]) = 1;
    EXPECT_EQ(InvokeByName(&root, L"a.b.c", PathMethod, nullptr, 1, args), S_OK);
    ASSERT_EQ(root.Calls().size(), 1u);
    EXPECT_EQ(root.Calls()[0].id, root.IdOf(L"a"));
    // The caller asked for a method call, yet the first step is a property get: the caller's flags
    // and the argument are meant for c alone.
    EXPECT_EQ(root.Calls()[0].flags, DISPATCH_PROPERTYGET);
    EXPECT_EQ(root.Calls()[0].argCount, 0u);
    EXPECT_EQ(root.Calls()[0].namedCount, 0u);
    // The caller passed no result, but the walk needs one of its own here to receive the next
    // object.
    EXPECT_NE(root.Calls()[0].result, nullptr);
    ASSERT_EQ(a.Calls().size(), 1u);
    EXPECT_EQ(a.Calls()[0].flags, DISPATCH_PROPERTYGET);
    EXPECT_EQ(a.Calls()[0].argCount, 0u);
}

struct FallbackRow {
    const char* label;
    const wchar_t* name;
    HRESULT expected;
};
void PrintTo(const FallbackRow& row, std::ostream* out) { *out << row.label; }

const FallbackRow FallbackRows[] = {
    {"MethodAnswers", L"m.c", S_OK},
    {"NeitherAnswers", L"broken.c", DISP_E_BADPARAMCOUNT},
};

class InvokePathFallback : public DispatchBench, public testing::WithParamInterface<FallbackRow> {};

TEST_P(InvokePathFallback, PropertyFirstThenMethod) {
    // Both rows start with a step that fails as a property, so root is called twice for the same
    // member. The first row then reaches b; the second ends with the method's error code.
    const FallbackRow& row = GetParam();
    EXPECT_EQ(InvokeByName(&root, row.name, PathGet, nullptr, 0, nullptr), row.expected);
    ASSERT_EQ(root.Calls().size(), 2u);
    EXPECT_EQ(root.Calls()[0].flags, DISPATCH_PROPERTYGET);
    EXPECT_EQ(root.Calls()[1].flags, DISPATCH_METHOD);
    for (const InvokeCall& call : root.Calls()) {
        EXPECT_EQ(call.argCount, 0u);
        // The second attempt also goes without arguments and with a result to fill, so it differs
        // from the first in its flags only.
        EXPECT_EQ(call.args, nullptr);
        EXPECT_NE(call.result, nullptr);
    }
    // b is invoked only when the second attempt produced an object to go on with.
    EXPECT_EQ(b.Calls().size(), row.expected == S_OK ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, InvokePathFallback, testing::ValuesIn(FallbackRows),
                         [](const testing::TestParamInfo<FallbackRow>& row) {
                             return row.param.label;
                         });

TEST_F(DispatchBench, NonObjectStopsThePath) {
    // A null object in the middle and, in the next call, a number in the middle end the same way,
    // although the first has the type of an object and the second does not.
    EXPECT_EQ(InvokeByName(&root, L"nothing.c.d", PathGet, nullptr, 0, nullptr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(InvokeByName(&root, L"a.b.c.d", PathGet, nullptr, 0, nullptr), DISP_E_TYPEMISMATCH);
    // c's number was fetched as the next object and went no further.
    EXPECT_EQ(b.Calls().size(), 1u);
}

// --- The object is borrowed -------------------------------------------------

TEST_F(DispatchBench, EveryCallLeavesTheCountAlone) {
    // One result serves five calls in a row. The ones that succeed leave an integer in it, which
    // owns nothing, so preparing it again for the next call loses nothing.
    Variant result;
    DISPID id = 0;
    EXPECT_EQ(GetDispIdOfName(&root, L"Value", &id), S_OK);
    EXPECT_EQ(InvokeByDispId(&root, id, DISPATCH_PROPERTYGET, result.get(), 0, nullptr), S_OK);
    EXPECT_EQ(InvokeByName(&root, L"Value", DISPATCH_PROPERTYGET, result.get(), 0, nullptr), S_OK);
    EXPECT_EQ(InvokeByName(&root, L"a.b.c", PathGet, result.get(), 0, nullptr), S_OK);
    EXPECT_EQ(InvokeByName(&root, L"broken.c", PathGet, result.get(), 0, nullptr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(InvokeByName(&root, L"Nobody", DISPATCH_METHOD, result.get(), 0, nullptr), E_FAIL);
    // Each intermediate object was handed out with a reference and let go again.
    EXPECT_EQ(a.AddRefCalls(), a.ReleaseCalls());
    // Equal numbers show that what was taken was given back, without fixing how often that
    // happened. For root the checks below are stricter: no such call at all.
    EXPECT_EQ(b.AddRefCalls(), b.ReleaseCalls());
    EXPECT_EQ(root.AddRefCalls(), 0);
    EXPECT_EQ(root.ReleaseCalls(), 0);
}

}  // namespace
