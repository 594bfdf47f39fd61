// Owners of the handles the reference host holds beyond those of the
// library's platform layer (registry keys, modules, BSTRs, COM references):
// windows, GDI objects, image lists, device contexts, accelerator tables.
#pragma once

#include "Handles.h"

#include <commctrl.h>

struct WindowCloser {
    void operator()(HWND window) const { DestroyWindow(window); }
};
struct ImageListCloser {
    void operator()(HIMAGELIST list) const { ImageList_Destroy(list); }
};
struct MemoryDcCloser {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
struct AcceleratorCloser {
    void operator()(HACCEL table) const { DestroyAcceleratorTable(table); }
};

using Window = quenzel::handles::unique_any<HWND, WindowCloser>;
using GdiHandle = quenzel::handles::GdiObject<HGDIOBJ>;
using ImageList = quenzel::handles::unique_any<HIMAGELIST, ImageListCloser>;
using MemoryDc = quenzel::handles::unique_any<HDC, MemoryDcCloser>;
using Accelerators = quenzel::handles::unique_any<HACCEL, AcceleratorCloser>;

// A window's (or the screen's) device context, given back to its window.
class WindowDc {
public:
    explicit WindowDc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
    ~WindowDc() {
        if (m_dc)
            ReleaseDC(m_window, m_dc);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// An object selected into a device context, put back when the scope ends.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(m_dc, m_previous); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};
