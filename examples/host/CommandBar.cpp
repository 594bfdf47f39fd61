/*
 * Builds a toolbar with one button per reference and finds the button behind a command id or the
 * hot item. The position in m_buttons ties everything together: it is the image index, the toolbar
 * index and the offset from IDM_FIRST_BUTTON. CustomDraw paints a command's colour into the space
 * that Build reserves through the padding. Build replaces the whole vector, so a pointer from
 * ButtonOf or HotButton is good only until the next Build.
 */
#include "CommandBar.h"

#include "HostCommands.h"

namespace {

// A button image of exactly size x size pixels: the library's image scaled,
// or, for a command without one, a plain glyph with its first letter.
GdiHandle ButtonImage(const CommandButton& button, int size) {
    // CopyImage makes a new bitmap, so the result has its own lifetime and the button keeps its
    // image.
    if (button.shown.image)
        return GdiHandle(CopyImage(button.shown.image.get(), IMAGE_BITMAP, size, size, 0));
    WindowDc screen(nullptr);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would give a
    // monochrome result.
    GdiHandle bitmap(CreateCompatibleBitmap(screen.get(), size, size));
    MemoryDc dc(CreateCompatibleDC(screen.get()));
    if (!bitmap || !dc)
        return {};
    // Declared after the bitmap and the DC, so it is destroyed before either of them.
    Selection selected(dc.get(), bitmap.get());
    RECT all = {0, 0, size, size};
    FillRect(dc.get(), &all, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc.get(), &all, GetSysColorBrush(COLOR_BTNSHADOW));
    // The letter follows the last dot: "Tools.Draw" gives D. "Tools" and "Tools." give T, and an
    // empty reference gives a question mark.
    const size_t dot = button.reference.rfind('.');
    const char letter[2] = {dot == std::string::npos || dot + 1 >= button.reference.size()
                                ? (button.reference.empty() ? '?' : button.reference[0])
                                : button.reference[dot + 1],
                            0};
    SetBkMode(dc.get(), TRANSPARENT);
    DrawTextA(dc.get(), letter, 1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return bitmap;
}

}  // namespace

void CommandBar::Build(HWND parent, const std::vector<std::string>& references, bool large) {
    // The toolbar goes first because it uses the image list but does not own it.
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
    // The buttons are already stored here, so ButtonOf still answers without a toolbar, while
    // HotButton returns null.
    if (!m_toolbar)
        return;
    HWND toolbar = m_toolbar.get();
    // The toolbar must know the structure size before any button is added.
    SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    m_images.reset(
        ImageList_Create(size, size, ILC_COLOR24, static_cast<int>(m_buttons.size()), 1));
    for (const CommandButton& button : m_buttons) {
        GdiHandle image = ButtonImage(button, size);
        // ImageList_Add copies the pixels, so the bitmap can be freed at the end of each round.
        // One image per button in this order makes iBitmap equal to the button's index.
        ImageList_Add(m_images.get(), static_cast<HBITMAP>(image.get()), nullptr);
    }
    SendMessageA(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images.get()));
    SendMessageA(toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(size, size));
    // Room below the image for the colour band.
    SendMessageA(toolbar, TB_SETPADDING, 0, MAKELPARAM(10, 14));

    std::vector<TBBUTTON> buttons(m_buttons.size());
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        buttons[i].iBitmap = static_cast<int>(i);
        buttons[i].idCommand = IDM_FIRST_BUTTON + static_cast<int>(i);
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON;
    }
    // The toolbar copies the structures, so the local vector may end with this function.
    SendMessageA(toolbar, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    SendMessageA(toolbar, TB_AUTOSIZE, 0, 0);

    // The texts are given to the tooltip itself, so that it shows them
    // without asking back.
    HWND tips = reinterpret_cast<HWND>(SendMessageA(toolbar, TB_GETTOOLTIPS, 0, 0));
    for (size_t i = 0; tips && i < m_buttons.size(); ++i) {
        TOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        tool.hwnd = toolbar;
        // The tooltip finds a tool by window and id, so this pair must match the toolbar and the
        // command id given to the button above.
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

const CommandButton* CommandBar::HotButton() const {
    if (!m_toolbar)
        return nullptr;
    // The toolbar answers -1 when no item is hot.
    const int hot = static_cast<int>(SendMessageA(m_toolbar.get(), TB_GETHOTITEM, 0, 0));
    if (hot < 0 || hot >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return &m_buttons[hot];
}

LRESULT CommandBar::CustomDraw(NMTBCUSTOMDRAW* draw) const {
    // Each stage has to ask for the next: the first return value requests notices per item, the
    // second one a notice after the item is drawn. Without both, the band would not be painted.
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT: {
        const CommandButton* button = ButtonOf(static_cast<int>(draw->nmcd.dwItemSpec));
        // A colour of -1 means that the command has none.
        if (!button || button->shown.colour == -1)
            return CDRF_DODEFAULT;
        // For an item from 0 to 30 across and 0 to 40 down, the band runs from 4 to 26 across and
        // from 34 to 38 down: 4 pixels high, 2 above the lower edge.
        RECT band = draw->nmcd.rc;
        InflateRect(&band, -4, 0);
        band.bottom -= 2;
        band.top = band.bottom - 4;
        GdiHandle brush(CreateSolidBrush(static_cast<COLORREF>(button->shown.colour)));
        FillRect(draw->nmcd.hdc, &band, static_cast<HBRUSH>(brush.get()));
        return CDRF_DODEFAULT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}
