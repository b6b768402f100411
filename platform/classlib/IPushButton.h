#pragma once

#include "IButton.h"

class IPushButton : public IButton {
public:
    static constexpr Style defaultButton{0x0001};
    static Style defaultStyle() { return visible | tabStop; }

    IPushButton(unsigned long id, IWindow* parent, IWindow* owner,
                const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());
    ~IPushButton() override;
};
