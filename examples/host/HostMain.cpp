// quenzel-host.exe, the reference host: quenzel.dll used the way the drafting
// host uses it, in a window of its own. Its engine (tarnhold.dll) and control
// library (control.dll) lie beside it and answer from its settings file.
#include "CommandLine.h"
#include "MainWindow.h"
#include "Screenshot.h"
#include "Settings.h"
#include "HostCommands.h"

#include <objbase.h>

#include <cstdlib>

namespace {

// The library's calls are made on this thread: COM (with OLE, for the
// common dialogs) is initialised here before the first and ended after the last.
class OleSession {
public:
    OleSession() : m_result(OleInitialize(nullptr)) {}
    ~OleSession() {
        if (SUCCEEDED(m_result))
            OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;
    HRESULT Result() const { return m_result; }

private:
    HRESULT m_result;
};

int Run(HINSTANCE instance, const Options& options) {
    Settings settings(options.settings);
    settings.Publish();
    settings.Load();
    if (options.large >= 0)
        settings.largeButtons = options.large != 0;
    if (options.colour >= 0)
        settings.colourButtons = options.colour != 0;
    for (const std::string& reference : options.add)
        settings.AddToToolbar(reference);
    settings.Save();

    OleSession ole;
    if (FAILED(ole.Result()))
        return 3;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);

    MainWindow main(settings);
    if (!main.Create(instance, SW_SHOWNORMAL))
        return 3;
    const int scripted = HoverAndScreenshot(main, options);
    if (scripted >= 0)
        return scripted;

    Accelerators accelerators(LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_HOST_ACCELERATORS)));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (main.Handle() && TranslateAcceleratorA(main.Handle(), accelerators.get(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const Options options = ParseCommandLine(__argc, __argv);
    if (!options.error.empty()) {
        MessageBoxA(
            nullptr,
            (options.error + "\n\nusage: quenzel-host.exe [--settings FILE] "
                             "[--add REFERENCE]... [--large|--small] [--colour|--monochrome] "
                             "[--hover N] [--screenshot FILE.bmp]")
                .c_str(),
            "Quenzel reference host", MB_OK | MB_ICONERROR);
        return 2;
    }
    return Run(instance, options);
}
