#pragma once

#include "IWindow.h"

// A control: a child window with an id, a parent and an owner. Commands and notifications go to
// the owner.
class IControl : public IWindow {
public:
    static constexpr Style group{0x00010000};
    static constexpr Style tabStop{0x00020000};

protected:
    IControl() = default;
};
