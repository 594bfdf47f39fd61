// The host's settings file (see HostSettingsFile.h): the button style, the
// application its engine names, and the toolbar's references, kept across runs.
#pragma once

#include <string>
#include <vector>

class Settings {
public:
    // path: the settings file to use; empty: quenzel-host.ini beside the program.
    explicit Settings(const std::string& path);

    // Publishes the file to the engine and the control library of this process.
    void Publish() const;
    void Load();
    void Save() const;

    const std::string& Path() const { return m_path; }

    bool largeButtons = false;
    bool colourButtons = false;
    std::string application;  // a {CLSID}, or empty
    std::vector<std::string> toolbar;

    // Adds reference unless the toolbar has it already; false when it had.
    bool AddToToolbar(const std::string& reference);

private:
    std::string m_path;
};
