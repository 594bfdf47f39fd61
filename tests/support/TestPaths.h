// Where the test programs find what the build put beside them.
#pragma once

#include <windows.h>

#include <string>

// The folder of the running test program, with a trailing backslash.
std::string ProgramFolder();
// A fresh, empty folder below %TEMP% for one test; removed by TempFolder's destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }  // with a trailing backslash
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);
bool CopyInto(const std::string& from, const std::string& to);
