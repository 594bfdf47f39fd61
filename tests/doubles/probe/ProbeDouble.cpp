// The probe object: an automation object, dispatch by hand, that pretends to
// load a server file and answers the questions about it from the text file
// <server file>.probe, read by "Load". One "Member=value" a line; empty lines
// and lines starting with '#' are skipped; a later line for a member wins:
//   Load=fail | fail:<hr> | <hr>     what "Load" returns (default S_OK)
//   UnLoad=fail | fail:<hr> | <hr>   what "UnLoad" returns (default S_OK)
//   HasStartUpDLLProperties=a,b,c    one answer per declared parameter, the
//   HasAddInProperties=a,b,c,d,e     first declared parameter first: 1 stores
//   HasMacroProperties=a,...,l       VARIANT_TRUE, 0 VARIANT_FALSE, - nothing,
//                                    any other number (0x0001) that 16-bit value
//   Has...=fail | fail:<hr>          the question fails (default: S_OK, nothing stored)
//   StartUpDLLGUID=<text>            the property returns the text as a VT_BSTR
//   AddInGUID=empty | i4:<n>         ... or VT_EMPTY, or a VT_I4
//   CommandInitializeGUID=fail | fail:<hr>   ... or fails (also without a line)
// Numbers are decimal or 0x hexadecimal. A missing answers file makes "Load"
// fail with 0x80070002, a line it cannot read with E_INVALIDARG.
//
// Every call it receives is appended to <server file>.probe.log, one line each:
//   <member> flags=0x1 args=3 named=0 vt=400B,400B,400B hr=0x00000000 host=dll | <detail>
// with the argument types in the order of the array handed to Invoke
// (element 0, the last declared parameter, first), hr what the double
// returned, and the detail being the file name for "Load", the name asked for
// for an unknown name ("GetIDsOfNames"), the line of an answers file that
// cannot be read ("Error"), and empty otherwise. The object's end is logged
// as "Destroyed". Nothing is logged before the first "Load" names a file.
//
// Checks a caller's side of the contract: a question's arguments must all be
// VT_BYREF | VT_BOOL (else DISP_E_TYPEMISMATCH, the index in puArgErr), the
// argument count must match (DISP_E_BADPARAMCOUNT), a method needs
// DISPATCH_METHOD and a property DISPATCH_PROPERTYGET in the flags
// (DISP_E_MEMBERNOTFOUND), and questions before a successful "Load" or after
// "UnLoad" give E_UNEXPECTED.
#include "Handles.h"
#include "ProbeContract.h"
#include "ProbeDouble.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

using namespace quenzel::handles;

namespace {

enum MemberId : DISPID {
    IdLoad = 1,
    IdHasStartUpDLLProperties,
    IdStartUpDLLGUID,
    IdHasAddInProperties,
    IdAddInGUID,
    IdHasMacroProperties,
    IdCommandInitializeGUID,
    IdUnLoad,
};

struct Member {
    DISPID id;
    const wchar_t* name;
    const char* key;  // the same name, as the answers file spells it
    WORD callKind;    // DISPATCH_METHOD or DISPATCH_PROPERTYGET
    unsigned argCount;
    bool answers;  // every argument is a by-reference VARIANT_BOOL answer
};

constexpr Member Members[] = {
    {IdLoad, L"Load", "Load", DISPATCH_METHOD, 1, false},
    {IdHasStartUpDLLProperties, L"HasStartUpDLLProperties", "HasStartUpDLLProperties",
     DISPATCH_METHOD, 3, true},
    {IdStartUpDLLGUID, L"StartUpDLLGUID", "StartUpDLLGUID", DISPATCH_PROPERTYGET, 0, false},
    {IdHasAddInProperties, L"HasAddInProperties", "HasAddInProperties", DISPATCH_METHOD, 5, true},
    {IdAddInGUID, L"AddInGUID", "AddInGUID", DISPATCH_PROPERTYGET, 0, false},
    {IdHasMacroProperties, L"HasMacroProperties", "HasMacroProperties", DISPATCH_METHOD, 12, true},
    {IdCommandInitializeGUID, L"CommandInitializeGUID", "CommandInitializeGUID",
     DISPATCH_PROPERTYGET, 0, false},
    {IdUnLoad, L"UnLoad", "UnLoad", DISPATCH_METHOD, 0, false},
};

const Member* FindMember(DISPID id) {
    for (const Member& member : Members)
        if (member.id == id)
            return &member;
    return nullptr;
}

std::string Ansi(const std::wstring& text) {
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return std::string();
    std::string ansi(length, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &ansi[0], length, nullptr, nullptr);
    ansi.resize(length - 1);
    return ansi;
}

std::wstring WideText(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 1)
        return std::wstring();
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(length - 1);
    return wide;
}

std::string Hex(unsigned long value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*lX", digits, value);
    return text;
}

// CreateFile's failure value is not the owner's empty value.
HANDLE OpenedOrNull(HANDLE file) { return file == INVALID_HANDLE_VALUE ? nullptr : file; }

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A number as strtoul reads it (0x... hexadecimal), the whole text or nothing.
bool ParseNumber(const std::string& text, unsigned long* value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    *value = std::strtoul(text.c_str(), &end, 0);
    return *end == '\0';
}

// "fail" (E_FAIL), "fail:<hresult>", or for "Load" and "UnLoad" a bare HRESULT.
bool ParseFailure(const std::string& value, bool bareNumber, HRESULT* hr) {
    unsigned long number = 0;
    if (value == "fail") {
        *hr = E_FAIL;
        return true;
    }
    if (value.compare(0, 5, "fail:") == 0 && ParseNumber(value.substr(5), &number)) {
        *hr = static_cast<HRESULT>(number);
        return true;
    }
    if (bareNumber && ParseNumber(value, &number)) {
        *hr = static_cast<HRESULT>(number);
        return true;
    }
    return false;
}

// One answer: "1" VARIANT_TRUE, "0" VARIANT_FALSE, "-" leave the caller's
// value, any other number the 16-bit value stored as it stands.
constexpr long LeaveAnswer = -1;
bool ParseAnswer(const std::string& text, long* answer) {
    unsigned long number = 0;
    if (text == "-")
        *answer = LeaveAnswer;
    else if (text == "1")
        *answer = static_cast<unsigned short>(VARIANT_TRUE);
    else if (text == "0")
        *answer = 0;
    else if (ParseNumber(text, &number) && number <= 0xFFFF)
        *answer = static_cast<long>(number);
    else
        return false;
    return true;
}

// IUnknown of an object with one interface, deleted with its last reference.
template <class Interface, const IID& InterfaceId>
class SingleInterface : public Interface {
public:
    virtual ~SingleInterface() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == InterfaceId) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&m_refs));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

private:
    LONG m_refs = 1;
};

class ProbeObject final : public SingleInterface<IDispatch, IID_IDispatch> {
public:
    ProbeObject() { ProbeServerLock(); }
    ~ProbeObject() {
        Log("Destroyed", 0, 0, nullptr, 0, S_OK, "");
        ProbeServerUnlock();
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return DISP_E_BADINDEX;
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        if (!names || !ids)
            return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            // Only the member name is known; there are no named arguments.
            if (i == 0) {
                for (const Member& member : Members)
                    if (lstrcmpiW(names[0], member.name) == 0)
                        ids[0] = member.id;
            }
            if (ids[i] == DISPID_UNKNOWN) {
                hr = DISP_E_UNKNOWNNAME;
                Log("GetIDsOfNames", 0, 0, nullptr, 0, hr, Ansi(names[i] ? names[i] : L""));
            }
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argError) override {
        const Member* member = FindMember(id);
        if (!member)
            return DISP_E_MEMBERNOTFOUND;
        const UINT argCount = params ? params->cArgs : 0;
        const UINT namedCount = params ? params->cNamedArgs : 0;
        VARIANTARG* args = params ? params->rgvarg : nullptr;
        if (id == IdLoad && argCount == 1 && args && args[0].vt == VT_BSTR) {
            // The log lies beside the file the object was asked to load.
            m_server = args[0].bstrVal ? args[0].bstrVal : L"";
        }
        std::string detail;
        const HRESULT hr =
            Answer(*member, iid, flags, argCount, namedCount, args, result, argError, &detail);
        Log(member->key, flags, argCount, args, namedCount, hr, detail);
        return hr;
    }

private:
    HRESULT Answer(const Member& member, REFIID iid, WORD flags, UINT argCount, UINT namedCount,
                   VARIANTARG* args, VARIANT* result, UINT* argError, std::string* detail) {
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        if (!(flags & member.callKind))
            return DISP_E_MEMBERNOTFOUND;
        if (namedCount != 0)
            return DISP_E_NONAMEDARGS;
        if (argCount != member.argCount)
            return DISP_E_BADPARAMCOUNT;
        for (UINT i = 0; i < argCount; ++i) {
            const bool fits = member.answers
                                  ? args[i].vt == (VT_BYREF | VT_BOOL) && args[i].pboolVal
                                  : args[i].vt == VT_BSTR;
            if (!fits) {
                if (argError)
                    *argError = i;
                return DISP_E_TYPEMISMATCH;
            }
        }
        if (member.id == IdLoad) {
            *detail = Ansi(m_server);
            return Load();
        }
        if (!m_loaded)
            return E_UNEXPECTED;
        const auto found = m_answers.find(member.key);
        const std::string value = found == m_answers.end() ? std::string() : found->second;
        HRESULT failure = S_OK;
        if (member.id == IdUnLoad) {
            m_loaded = false;
            if (ParseFailure(value, true, &failure))
                return failure;
            return S_OK;
        }
        if (member.answers) {
            // Without a line the caller's answers stay as they were.
            if (value.empty())
                return S_OK;
            if (ParseFailure(value, false, &failure))
                return failure;
            const std::vector<long>& answers = m_parsedAnswers[member.key];
            // The first declared parameter is the last element of the array.
            for (UINT p = 0; p < argCount; ++p)
                if (answers[p] != LeaveAnswer)
                    *args[argCount - 1 - p].pboolVal = static_cast<VARIANT_BOOL>(answers[p]);
            return S_OK;
        }
        // An identifier property; without a line it fails.
        if (value.empty())
            return E_FAIL;
        if (ParseFailure(value, false, &failure))
            return failure;
        if (!result)
            return S_OK;
        VariantInit(result);
        if (value == "empty")
            return S_OK;
        if (value.compare(0, 3, "i4:") == 0) {
            unsigned long number = 0;
            ParseNumber(value.substr(3), &number);
            result->vt = VT_I4;
            result->lVal = static_cast<LONG>(number);
            return S_OK;
        }
        result->bstrVal = SysAllocString(WideText(value).c_str());
        if (!result->bstrVal)
            return E_OUTOFMEMORY;
        result->vt = VT_BSTR;
        return S_OK;
    }

    HRESULT Load() {
        m_loaded = false;
        m_answers.clear();
        m_parsedAnswers.clear();
        std::string text;
        KernelHandle file(
            OpenedOrNull(CreateFileW((m_server + ProbeAnswersSuffix).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr)));
        if (!file)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
            text.append(buffer, read);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = Trim(text.substr(start, end - start));
            start = end + 1;
            if (line.empty() || line[0] == '#')
                continue;
            if (!Accept(line)) {
                Log("Error", 0, 0, nullptr, 0, E_INVALIDARG, line);
                m_answers.clear();
                m_parsedAnswers.clear();
                return E_INVALIDARG;
            }
        }
        HRESULT failure = S_OK;
        const auto load = m_answers.find("Load");
        if (load != m_answers.end() && ParseFailure(load->second, true, &failure) &&
            failure != S_OK)
            return failure;
        m_loaded = true;
        return failure;
    }

    // One line of the answers file; false when it cannot be understood.
    bool Accept(const std::string& line) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        const Member* member = nullptr;
        for (const Member& candidate : Members)
            if (key == candidate.key)
                member = &candidate;
        if (!member || value.empty())
            return false;
        HRESULT failure = S_OK;
        const bool isFailure =
            ParseFailure(value, member->id == IdLoad || member->id == IdUnLoad, &failure);
        if ((member->id == IdLoad || member->id == IdUnLoad) && !isFailure)
            return false;
        if (member->answers && !isFailure) {
            std::vector<long> answers;
            size_t start = 0;
            while (start <= value.size()) {
                size_t comma = value.find(',', start);
                if (comma == std::string::npos)
                    comma = value.size();
                long answer = 0;
                if (!ParseAnswer(Trim(value.substr(start, comma - start)), &answer))
                    return false;
                answers.push_back(answer);
                start = comma + 1;
            }
            if (answers.size() != member->argCount)
                return false;
            m_parsedAnswers[key] = answers;
        }
        m_answers[key] = value;
        return true;
    }

    void Log(const char* member, WORD flags, UINT argCount, const VARIANTARG* args, UINT namedCount,
             HRESULT hr, const std::string& detail) const {
        if (m_server.empty())
            return;
        std::string line = std::string(member) + " flags=0x" + Hex(flags, 1) +
                           " args=" + std::to_string(argCount) +
                           " named=" + std::to_string(namedCount) + " vt=";
        for (UINT i = 0; i < argCount && args; ++i)
            line += (i ? "," : "") + Hex(args[i].vt, 4);
        line += " hr=0x" + Hex(static_cast<unsigned long>(hr), 8) + " host=" + ProbeHostName() +
                " | " + detail + "\r\n";
        KernelHandle file(
            OpenedOrNull(CreateFileW((m_server + ProbeLogSuffix).c_str(), FILE_APPEND_DATA,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr)));
        if (!file)
            return;
        DWORD written = 0;
        WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }

    std::wstring m_server;  // the file "Load" was given
    bool m_loaded = false;
    std::map<std::string, std::string> m_answers;
    std::map<std::string, std::vector<long>> m_parsedAnswers;
};

class ProbeClassFactory final : public SingleInterface<IClassFactory, IID_IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        const ComPtr<ProbeObject> object(new (std::nothrow) ProbeObject);
        if (!object)
            return E_OUTOFMEMORY;
        return object->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            ProbeServerLock();
        else
            ProbeServerUnlock();
        return S_OK;
    }
};

}  // namespace

IClassFactory* NewProbeClassFactory() { return new (std::nothrow) ProbeClassFactory; }
