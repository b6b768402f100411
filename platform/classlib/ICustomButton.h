#pragma once

#include "IButton.h"

// A push button that can latch: while latchable, each click toggles the latch (before the click
// is reported), and a latched button shows its latch colour as background.
class ICustomButton : public IButton {
public:
    static constexpr Style latchable{0x0001};
    static Style defaultStyle() { return visible | tabStop; }

    enum ColorArea { foreground, background, latchedForeground, latchedBackground };

    ICustomButton(unsigned long id, IWindow* parent, IWindow* owner,
                  const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());
    ~ICustomButton() override;

    ICustomButton& setLatchable(bool latchable = true);
    // Forbids latching (a latched button stays latched until released).
    ICustomButton& clearLatchable() { return setLatchable(false); }
    bool isLatchable() const;
    ICustomButton& setLatchState(bool latched = true);
    ICustomButton& releaseLatch() { return setLatchState(false); }
    bool latchState() const;

    ICustomButton& setColor(ColorArea area, const IColor& color);
    IColor color(ColorArea area) const;
};
