#pragma once

#include "ITextControl.h"

// A static text.
class IStaticText : public ITextControl {
public:
    static constexpr Style left{0x0000};
    static constexpr Style center{0x0100};
    static constexpr Style right{0x0200};
    static Style defaultStyle() { return visible | left; }

    IStaticText(unsigned long id, IWindow* parent, IWindow* owner,
                const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());
    // Wraps the control with this id on a page loaded from a dialog template.
    IStaticText(unsigned long id, IWindow* parent);
    ~IStaticText() override;

protected:
    IStaticText() = default;
};
