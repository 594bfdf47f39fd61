#include "InfoOutput.h"

#include <olectl.h>
#include <winerror.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

struct NamedResult {
    HRESULT hr;
    const char* name;
};

#define NAMED(x) \
    { static_cast<HRESULT>(x), #x }
#define NAMED_WIN32(x) \
    { HRESULT_FROM_WIN32(x), "HRESULT_FROM_WIN32(" #x ")" }
const NamedResult KnownResults[] = {
    NAMED(S_OK),
    NAMED(S_FALSE),
    NAMED(E_FAIL),
    NAMED(E_INVALIDARG),
    NAMED(E_OUTOFMEMORY),
    NAMED(E_UNEXPECTED),
    NAMED(E_ABORT),
    NAMED(E_POINTER),
    NAMED(E_NOTIMPL),
    NAMED(E_NOINTERFACE),
    NAMED(E_ACCESSDENIED),
    NAMED(E_HANDLE),
    NAMED(REGDB_E_CLASSNOTREG),
    NAMED(REGDB_E_READREGDB),
    NAMED(REGDB_E_KEYMISSING),
    NAMED(CO_E_CLASSSTRING),
    NAMED(CO_E_NOTINITIALIZED),
    NAMED(CO_E_SERVER_EXEC_FAILURE),
    NAMED(CLASS_E_CLASSNOTAVAILABLE),
    NAMED(CLASS_E_NOAGGREGATION),
    NAMED(TYPE_E_CANTLOADLIBRARY),
    NAMED(TYPE_E_LIBNOTREGISTERED),
    NAMED(TYPE_E_ELEMENTNOTFOUND),
    NAMED(TYPE_E_INVALIDSTATE),
    NAMED(TYPE_E_INVDATAREAD),
    NAMED(TYPE_E_UNSUPFORMAT),
    NAMED(DISP_E_MEMBERNOTFOUND),
    NAMED(DISP_E_UNKNOWNNAME),
    NAMED(DISP_E_BADINDEX),
    NAMED(DISP_E_EXCEPTION),
    NAMED(SELFREG_E_CLASS),
    NAMED(SELFREG_E_TYPELIB),
    NAMED_WIN32(ERROR_FILE_NOT_FOUND),
    NAMED_WIN32(ERROR_PATH_NOT_FOUND),
    NAMED_WIN32(ERROR_ACCESS_DENIED),
    NAMED_WIN32(ERROR_BADDB),
    NAMED_WIN32(ERROR_MORE_DATA),
    NAMED_WIN32(ERROR_MOD_NOT_FOUND),
    NAMED_WIN32(ERROR_PROC_NOT_FOUND),
    NAMED_WIN32(ERROR_BAD_EXE_FORMAT),
    NAMED_WIN32(ERROR_DLL_INIT_FAILED),
    NAMED_WIN32(ERROR_INVALID_DATA),
    NAMED_WIN32(ERROR_INVALID_NAME),
    NAMED_WIN32(ERROR_FILENAME_EXCED_RANGE),
    NAMED_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND),
    NAMED_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND),
    NAMED_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND),
};
#undef NAMED
#undef NAMED_WIN32

const char* const CommandFlagTable[] = {
    "Control",
    "Dialog",
    "RibbonBar",
    "PreferredHeight",
    "PreferredWidth",
    "PreferredDockState",
    "IsStackable",
    "PreferredHeightLarge",
    "PreferredHeightSmall",
    "PreferredWidthLarge",
    "PreferredWidthSmall",
};
const char* const SourceFlagTable[] = {
    "SourceResourceFile",    "StatusFromResourceFile",
    "StatusFromServer",      "TooltipFromResourceFile",
    "TooltipFromServer",     "ImageFromResourceFile",
    "ImageFromServer",       "Bit0x080",
    "StatusFromTypeLibrary", "TooltipFromTypeLibrary",
    "ImageFromServerRetry",  "ImagePlainName",
};

std::vector<std::string> BitNames(DWORD flags, const char* const* table, int count) {
    std::vector<std::string> names;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(flags & (1u << bit)))
            continue;
        char other[16];
        snprintf(other, sizeof other, "Bit0x%X", 1u << bit);
        names.push_back(bit < count ? table[bit] : other);
    }
    return names;
}

}  // namespace

std::string HexResult(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::string ResultName(HRESULT hr) {
    for (const auto& known : KnownResults)
        if (known.hr == hr)
            return known.name;
    return "";
}

namespace {

// A system message's inserts ("Bad EXE format for %1.") stand for what the
// caller of the failing call named; here nothing is handed to the message,
// so each insert goes, with the word that leads into it.
std::string WithoutInserts(std::string text) {
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at)) {
        size_t end = at + 1;
        while (end < text.size() && isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == at + 1) {
            ++at;
            continue;
        }
        size_t start = at;
        while (start > 0 && text[start - 1] == ' ')
            --start;
        for (const char* lead : {"for", "in", "of", "file"}) {
            const size_t length = strlen(lead);
            if (start >= length && text.compare(start - length, length, lead) == 0 &&
                (start == length || text[start - length - 1] == ' ')) {
                start -= length;
                while (start > 0 && text[start - 1] == ' ')
                    --start;
                break;
            }
        }
        if (start == 0 && end < text.size() && text[end] == ' ')
            ++end;
        text.erase(start, end - start);
        at = start;
    }
    return text;
}

}  // namespace

std::string SystemText(HRESULT hr) {
    char buffer[512] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(hr), 0, buffer, sizeof buffer, nullptr);
    std::string text = WithoutInserts(std::string(buffer, length));
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string DescribeResult(HRESULT hr) {
    std::string text = HexResult(hr);
    const std::string name = ResultName(hr);
    if (!name.empty())
        text += " " + name;
    const std::string message = SystemText(hr);
    if (!message.empty())
        text += ": " + message;
    return text;
}

std::vector<std::string> CommandFlagNames(DWORD flags) {
    return BitNames(flags, CommandFlagTable, sizeof CommandFlagTable / sizeof *CommandFlagTable);
}

std::vector<std::string> SourceFlagNames(DWORD flags) {
    return BitNames(flags, SourceFlagTable, sizeof SourceFlagTable / sizeof *SourceFlagTable);
}

std::string DescribeFlags(DWORD flags, const std::vector<std::string>& names, int digits) {
    char hex[16];
    snprintf(hex, sizeof hex, "0x%0*lX", digits, static_cast<unsigned long>(flags));
    std::string text = hex;
    for (const std::string& name : names)
        text += " " + name;
    return text;
}

std::string BracedGuid(const GUID& guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return WideToAnsi(text);
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? separator : "") + parts[i];
    return text;
}

std::wstring AnsiToWide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

std::string WideToAnsi(const wchar_t* text) {
    if (!text)
        return "";
    const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(length > 0 ? length : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], length, nullptr, nullptr);
    ansi.resize(strlen(ansi.c_str()));
    return ansi;
}

std::string AnsiToUtf8(const std::string& text) {
    const std::wstring wide = AnsiToWide(text);
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(length > 0 ? length : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], length, nullptr, nullptr);
    utf8.resize(strlen(utf8.c_str()));
    return utf8;
}

std::string JsonString(const std::string& ansi) {
    std::string out = "\"";
    for (unsigned char c : AnsiToUtf8(ansi)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\u%04X", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void Json::Key(const char* key) {
    if (!m_body.empty())
        m_body += ",";
    m_body += "\"";
    m_body += key;
    m_body += "\":";
}

Json& Json::Text(const char* key, const std::string& value) {
    Key(key);
    m_body += JsonString(value);
    return *this;
}

Json& Json::Null(const char* key) {
    Key(key);
    m_body += "null";
    return *this;
}

Json& Json::Bool(const char* key, bool value) {
    Key(key);
    m_body += value ? "true" : "false";
    return *this;
}

Json& Json::Number(const char* key, long long value) {
    Key(key);
    m_body += std::to_string(value);
    return *this;
}

Json& Json::Raw(const char* key, const std::string& json) {
    Key(key);
    m_body += json;
    return *this;
}

Json& Json::TextList(const char* key, const std::vector<std::string>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i)
        list += (i ? "," : "") + JsonString(values[i]);
    return Raw(key, list + "]");
}

Json& Json::ObjectList(const char* key, const std::vector<Json>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i)
        list += (i ? "," : "") + values[i].Str();
    return Raw(key, list + "]");
}

Json& Json::Object(const char* key, const Json& value) { return Raw(key, value.Str()); }

Json& Json::Result(const char* key, HRESULT hr) {
    Json result;
    result.Text("hresult", HexResult(hr))
        .Text("name", ResultName(hr))
        .Text("message", SystemText(hr));
    return Object(key, result);
}

void Line(const char* label, const std::string& value) {
    printf("%-15s %s\n", *label ? (std::string(label) + ":").c_str() : "", value.c_str());
}
