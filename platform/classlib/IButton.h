#pragma once

#include "ITextControl.h"

// A button. A click, by the user or by click(), sends the command of the button's id to its
// owner, queued like a user's click (the owner's command handlers see it with source
// pushButton; a canvas passes it on to its own owner).
class IButton : public ITextControl {
public:
    static constexpr Style noPointerFocus{0x0400};

    virtual IButton& click();

protected:
    IButton() = default;
};
