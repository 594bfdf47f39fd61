// The toolbar of macro commands: one button per reference, with the image,
// colour, tooltip and status text the library answers for it, in the style
// the host's control library answers. Each button shows the image unscaled
// when it fits (a 16 by 16 image centred on a large button) and the colour
// as a band below it. Rebuilt as a whole when the references or the style
// change.
#pragma once

#include "HostHandles.h"
#include "MacroLibrary.h"

#include <string>
#include <vector>

struct CommandButton {
    std::string reference;
    Presentation shown;
};

class CommandBar {
public:
    static constexpr int MaxTipWidth = 300;

    // Replaces the toolbar of parent by one for references; large: 24-pixel
    // images, else 16. Tooltips wrap at MaxTipWidth pixels.
    void Build(HWND parent, const std::vector<std::string>& references, bool large);

    HWND Handle() const { return m_toolbar.get(); }
    const std::vector<CommandButton>& Buttons() const { return m_buttons; }
    // The button of a toolbar command id, or null.
    const CommandButton* ButtonOf(int commandId) const;
    // The button under the mouse pointer, or null.
    const CommandButton* ButtonUnderMouse() const;

    // The parent is being destroyed, and its children with it.
    void Forget() { m_toolbar.release(); }

private:
    // The image list outlives the toolbar that draws from it.
    ImageList m_images;
    Window m_toolbar;
    std::vector<CommandButton> m_buttons;
};
