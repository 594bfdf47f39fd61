// Output pieces of quenzel-info: HRESULT descriptions, the decoded flag
// words, a small JSON writer and aligned text lines.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// "0x80040154"
std::string HexResult(HRESULT hr);
// The symbolic name of hr ("REGDB_E_CLASSNOTREG"), or "" when none is known.
std::string ResultName(HRESULT hr);
// The system's message text for hr, without its line end, or "".
std::string SystemText(HRESULT hr);
// "0x80040154 REGDB_E_CLASSNOTREG: Class not registered" (parts left out when unknown).
std::string DescribeResult(HRESULT hr);

// Names of the set bits of a CommandFlags word and of an InfoSourceFlags word.
std::vector<std::string> CommandFlagNames(DWORD flags);
std::vector<std::string> SourceFlagNames(DWORD flags);
// "0x302 Dialog PreferredHeightSmall PreferredWidthLarge"
std::string DescribeFlags(DWORD flags, const std::vector<std::string>& names, int digits);

std::string BracedGuid(const GUID& guid);
std::string Join(const std::vector<std::string>& parts, const char* separator);
// ANSI (system code page) to UTF-8, for JSON.
std::string AnsiToUtf8(const std::string& text);
std::string WideToAnsi(const wchar_t* text);
std::wstring AnsiToWide(const std::string& text);

// One JSON object, written member by member in the order given.
class Json {
public:
    Json& Text(const char* key, const std::string& value);  // ANSI text
    Json& Null(const char* key);
    Json& Bool(const char* key, bool value);
    Json& Number(const char* key, long long value);
    Json& Raw(const char* key, const std::string& json);  // a value already in JSON
    Json& TextList(const char* key, const std::vector<std::string>& values);
    Json& ObjectList(const char* key, const std::vector<Json>& values);
    Json& Object(const char* key, const Json& value);
    // The result of a call: {"hresult":"0x...","name":"...","message":"..."}.
    Json& Result(const char* key, HRESULT hr);
    std::string Str() const { return "{" + m_body + "}"; }

private:
    void Key(const char* key);
    std::string m_body;
};

std::string JsonString(const std::string& ansi);

// Prints "label:" padded to a column, then the value.
void Line(const char* label, const std::string& value);
