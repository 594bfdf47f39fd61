#include "CommandBar.h"

#include "HostCommands.h"

namespace {

// The colour band lies below the image, inside the image list's cell: the
// toolbar sizes its buttons by the cell and draws the band with the image,
// so it can never cover the image's last rows, whatever padding the toolbar
// gives its buttons.
constexpr int BandGap = 2;
constexpr int BandHeight = 4;

int CellHeight(int size) { return size + BandGap + BandHeight; }

SIZE BitmapSize(HGDIOBJ bitmap) {
    BITMAP info = {};
    if (!GetObjectA(bitmap, sizeof info, &info))
        return {0, 0};
    return {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

// The first letter of the command's class name, for a command without an image.
char Letter(const std::string& reference) {
    const size_t dot = reference.rfind('.');
    if (dot != std::string::npos && dot + 1 < reference.size())
        return reference[dot + 1];
    return reference.empty() ? '?' : reference[0];
}

// Draws the command's image into the size x size square at the top of dc:
// one that fits is centred unscaled, pixel for pixel, as toolbars show a
// smaller image; a larger one is scaled down without smoothing.
void DrawImage(HDC dc, const CommandButton& button, int size) {
    RECT square = {0, 0, size, size};
    const SIZE image = button.shown.image ? BitmapSize(button.shown.image.get()) : SIZE{0, 0};
    if (image.cx <= 0 || image.cy <= 0) {
        FillRect(dc, &square, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(dc, &square, GetSysColorBrush(COLOR_BTNSHADOW));
        const char letter[2] = {Letter(button.reference), 0};
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, letter, 1, &square, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    MemoryDc source(CreateCompatibleDC(dc));
    if (!source)
        return;
    Selection selected(source.get(), button.shown.image.get());
    if (image.cx <= size && image.cy <= size) {
        BitBlt(dc, (size - image.cx) / 2, (size - image.cy) / 2, image.cx, image.cy, source.get(),
               0, 0, SRCCOPY);
        return;
    }
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, size, size, source.get(), 0, 0, image.cx, image.cy, SRCCOPY);
}

// Where the image list's cell is opaque: the image's own rectangle (all of
// the square for a scaled image or a letter) and the band.
RECT ImageArea(const CommandButton& button, int size) {
    const SIZE image = button.shown.image ? BitmapSize(button.shown.image.get()) : SIZE{0, 0};
    if (image.cx <= 0 || image.cy <= 0 || image.cx > size || image.cy > size)
        return {0, 0, size, size};
    const int left = (size - image.cx) / 2;
    const int top = (size - image.cy) / 2;
    return {left, top, left + image.cx, top + image.cy};
}

// One cell of the image list, size wide and CellHeight(size) high: the
// image, and below it the band in the command's colour; a mask leaves the
// rest transparent.
struct Cell {
    GdiHandle colour;
    GdiHandle mask;
};

Cell MakeCell(const CommandButton& button, int size) {
    Cell cell;
    const int height = CellHeight(size);
    WindowDc screen(nullptr);
    cell.colour.reset(CreateCompatibleBitmap(screen.get(), size, height));
    cell.mask.reset(CreateBitmap(size, height, 1, 1, nullptr));
    MemoryDc colourDc(CreateCompatibleDC(screen.get()));
    MemoryDc maskDc(CreateCompatibleDC(screen.get()));
    if (!cell.colour || !cell.mask || !colourDc || !maskDc)
        return {};
    Selection colourSelected(colourDc.get(), cell.colour.get());
    Selection maskSelected(maskDc.get(), cell.mask.get());
    RECT all = {0, 0, size, height};
    FillRect(colourDc.get(), &all, GetSysColorBrush(COLOR_BTNFACE));
    FillRect(maskDc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    DrawImage(colourDc.get(), button, size);
    const RECT image = ImageArea(button, size);
    FillRect(maskDc.get(), &image, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    if (button.shown.colour != -1) {
        const RECT band = {0, size + BandGap, size, height};
        GdiHandle brush(CreateSolidBrush(static_cast<COLORREF>(button.shown.colour)));
        FillRect(colourDc.get(), &band, static_cast<HBRUSH>(brush.get()));
        FillRect(maskDc.get(), &band, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    return cell;
}

}  // namespace

void CommandBar::Build(HWND parent, const std::vector<std::string>& references, bool large) {
    m_toolbar.reset();
    m_images.reset();
    m_buttons.clear();
    for (const std::string& reference : references)
        m_buttons.push_back({reference, Present(reference)});

    const int size = large ? 24 : 16;
    m_toolbar.reset(
        CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                        WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP, 0, 0, 0,
                        0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_TOOLBAR)),
                        GetModuleHandleA(nullptr), nullptr));
    if (!m_toolbar)
        return;
    HWND toolbar = m_toolbar.get();
    SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    m_images.reset(ImageList_Create(size, CellHeight(size), ILC_COLOR24 | ILC_MASK,
                                    static_cast<int>(m_buttons.size()), 1));
    for (const CommandButton& button : m_buttons) {
        const Cell cell = MakeCell(button, size);
        ImageList_Add(m_images.get(), static_cast<HBITMAP>(cell.colour.get()),
                      static_cast<HBITMAP>(cell.mask.get()));
    }
    SendMessageA(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images.get()));
    SendMessageA(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(size, CellHeight(size)));

    std::vector<TBBUTTON> buttons(m_buttons.size());
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        buttons[i].iBitmap = static_cast<int>(i);
        buttons[i].idCommand = IDM_FIRST_BUTTON + static_cast<int>(i);
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON;
    }
    SendMessageA(toolbar, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    SendMessageA(toolbar, TB_AUTOSIZE, 0, 0);

    // The texts are given to the tooltip itself, so that it shows them
    // without asking back.
    HWND tips = reinterpret_cast<HWND>(SendMessageA(toolbar, TB_GETTOOLTIPS, 0, 0));
    // A long tooltip wraps instead of running across the screen.
    if (tips)
        SendMessageA(tips, TTM_SETMAXTIPWIDTH, 0, MaxTipWidth);
    for (size_t i = 0; tips && i < m_buttons.size(); ++i) {
        TOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        tool.hwnd = toolbar;
        tool.uId = IDM_FIRST_BUTTON + i;
        tool.lpszText = const_cast<char*>(m_buttons[i].shown.tooltip.c_str());
        SendMessageA(tips, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

const CommandButton* CommandBar::ButtonOf(int commandId) const {
    // IDM_FIRST_BUTTON + 2 gives index 2. Ids below the first button turn negative and, like those
    // past the last one, give null.
    const int index = commandId - IDM_FIRST_BUTTON;
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return &m_buttons[index];
}

const CommandButton* CommandBar::ButtonUnderMouse() const {
    POINT pointer;
    if (!m_toolbar || !GetCursorPos(&pointer) || WindowFromPoint(pointer) != m_toolbar.get())
        return nullptr;
    ScreenToClient(m_toolbar.get(), &pointer);
    const int index = static_cast<int>(
        SendMessageA(m_toolbar.get(), TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pointer)));
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return &m_buttons[index];
}
