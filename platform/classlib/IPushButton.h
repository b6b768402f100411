#pragma once

#include "IButton.h"

class IPushButton : public IButton {
public:
    static constexpr Style defaultButton{0x0001};
    // Asks the frame's help window for help on the focus control instead of sending a command.
    static constexpr Style help{0x0002};
    static Style defaultStyle() { return visible | tabStop; }

    IPushButton(unsigned long id, IWindow* parent, IWindow* owner,
                const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());
    // Wraps the control with this id on a page loaded from a dialog template.
    IPushButton(unsigned long id, IWindow* parent);
    ~IPushButton() override;
};
