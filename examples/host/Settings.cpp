/*
 * Keeps the host's settings in an .ini file through the Windows private-profile calls. The
 * constructor fixes the path that Publish, Load and Save share; Load replaces the public fields
 * with what the file holds, and Save writes them back. Changes to the fields, AddToToolbar's
 * included, stay in memory until Save runs.
 */
#include "Settings.h"

#include "HostSettingsFile.h"

#include <windows.h>

namespace {

// The profile calls look for a bare file name in the Windows directory, so the path is made
// absolute; if that fails or does not fit, path comes back unchanged.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full) : path;
}

std::string ReadText(const char* section, const char* name, const std::string& file) {
    char text[2048] = "";
    GetPrivateProfileStringA(section, name, "", text, sizeof text, file.c_str());
    return text;
}

void WriteText(const char* section, const char* name, const std::string& value,
               const std::string& file) {
    WritePrivateProfileStringA(section, name, value.c_str(), file.c_str());
}

}  // namespace

Settings::Settings(const std::string& path) {
    if (!path.empty()) {
        m_path = FullPath(path);
        return;
    }
    char beside[MAX_PATH];
    m_path = host_settings::FileBeside(nullptr, beside) ? beside : host_settings::FileName;
}

void Settings::Publish() const {
    SetEnvironmentVariableA(host_settings::EnvironmentVariable, m_path.c_str());
}

void Settings::Load() {
    using namespace host_settings;
    const char* file = m_path.c_str();
    largeButtons = GetPrivateProfileIntA(HostSection, "LargeButtons", 0, file) != 0;
    colourButtons = GetPrivateProfileIntA(HostSection, "ColourButtons", 0, file) != 0;
    application = ReadText(HostSection, "Application", m_path);
    toolbar.clear();
    // Entries are numbered from 1, and empty or missing ones are dropped: with Count=3 and no
    // entry 2, toolbar holds two references, which Save renumbers 1 and 2.
    const UINT count = GetPrivateProfileIntA(ToolbarSection, "Count", 0, file);
    for (UINT i = 1; i <= count; ++i) {
        const std::string reference = ReadText(ToolbarSection, std::to_string(i).c_str(), m_path);
        if (!reference.empty())
            toolbar.push_back(reference);
    }
}

void Settings::Save() const {
    using namespace host_settings;
    WriteText(HostSection, "LargeButtons", largeButtons ? "1" : "0", m_path);
    WriteText(HostSection, "ColourButtons", colourButtons ? "1" : "0", m_path);
    WriteText(HostSection, "Application", application, m_path);
    // The section is written anew, so a shorter toolbar leaves no old entries.
    WritePrivateProfileStringA(ToolbarSection, nullptr, nullptr, m_path.c_str());
    WriteText(ToolbarSection, "Count", std::to_string(toolbar.size()), m_path);
    for (size_t i = 0; i < toolbar.size(); ++i)
        WriteText(ToolbarSection, std::to_string(i + 1).c_str(), toolbar[i], m_path);
}

bool Settings::AddToToolbar(const std::string& reference) {
    // The comparison ignores case, so a reference that differs only in case counts as present.
    for (const std::string& present : toolbar)
        if (lstrcmpiA(present.c_str(), reference.c_str()) == 0)
            return false;
    toolbar.push_back(reference);
    return true;
}
