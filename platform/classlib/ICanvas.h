#pragma once

#include "IControl.h"

// A window that holds and lays out other windows. Commands from its controls pass on to the
// canvas's owner.
class ICanvas : public IControl {
public:
    static Style defaultStyle() { return visible | clipChildren; }

    ICanvas(unsigned long id, IWindow* parent, IWindow* owner,
            const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());
    ~ICanvas() override;

protected:
    ICanvas() = default;
};
