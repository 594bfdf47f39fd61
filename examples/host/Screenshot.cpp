#include "Screenshot.h"

#include "CommandLine.h"
#include "HostHandles.h"
#include "MainWindow.h"

#include <vector>

using namespace quenzel::handles;

namespace {

// Lets the window draw, the tooltip come up and the status bar follow, for
// about milliseconds, then returns.
void PumpFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < milliseconds) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

}  // namespace

bool SaveWindowPicture(HWND window, const std::string& path) {
    RECT frame;
    if (!GetWindowRect(window, &frame))
        return false;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    WindowDc screen(nullptr);
    MemoryDc dc(CreateCompatibleDC(screen.get()));
    GdiHandle bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    if (!dc || !bitmap)
        return false;
    {
        // GetDIBits requires a bitmap that is not selected into a device context, so the selection
        // is confined to this block.
        Selection selected(dc.get(), bitmap.get());
        // From the screen, so that a tooltip shown over the window is in it.
        if (!BitBlt(dc.get(), 0, 0, width, height, screen.get(), frame.left, frame.top, SRCCOPY))
            return false;
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rows of a .bmp are padded to four bytes: a width of 5 gives 15 bytes of colour, and (15 + 3)
    // & ~3 is 16.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    header.biSizeImage = stride * static_cast<DWORD>(height);
    std::vector<BYTE> pixels(header.biSizeImage);
    if (!GetDIBits(dc.get(), static_cast<HBITMAP>(bitmap.get()), 0, height, pixels.data(),
                   reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS))
        return false;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    KernelHandle out(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out.get() == INVALID_HANDLE_VALUE) {
        // INVALID_HANDLE_VALUE is not null, so the owner lets go of it here instead of closing it.
        out.release();
        return false;
    }
    DWORD written = 0;
    return WriteFile(out.get(), &file, sizeof file, &written, nullptr) &&
           WriteFile(out.get(), &header, sizeof header, &written, nullptr) &&
           WriteFile(out.get(), pixels.data(), header.biSizeImage, &written, nullptr);
}

int HoverAndScreenshot(MainWindow& main, const Options& options) {
    if (options.hover > 0) {
        PumpFor(300);
        main.Hover(options.hover - 1);
    }
    if (options.screenshot.empty())
        return -1;
    PumpFor(options.hover > 0 ? 1500 : 500);
    const bool saved = SaveWindowPicture(main.Handle(), options.screenshot);
    DestroyWindow(main.Handle());
    return saved ? 0 : 4;
}
