#pragma once

#include "IEvent.h"

// A key press or release, offered to the key handlers of the focus window and then of its
// owners, after the frame's accelerator table.
class IKeyboardEvent : public IEvent {
public:
    enum VirtualKey {
        none,
        esc,
        tab,
        backTab,
        enter,
        newLine,
        backSpace,
        space,
        insert,
        deleteKey,
        home,
        end,
        pageUp,
        pageDown,
        up,
        down,
        left,
        right,
        shift,
        ctrl,
        alt,
        f1,
        f2,
        f3,
        f4,
        f5,
        f6,
        f7,
        f8,
        f9,
        f10,
        f11,
        f12
    };

    IKeyboardEvent(IWindow* window, VirtualKey virtualKey, char32_t character, bool upTransition,
                   bool altDown, bool ctrlDown, bool shiftDown)
        : IEvent(window, 0x007A), virtualKey_(virtualKey), character_(character),
          upTransition_(upTransition), altDown_(altDown), ctrlDown_(ctrlDown),
          shiftDown_(shiftDown) {}

    bool isVirtual() const { return virtualKey_ != none; }
    VirtualKey virtualKey() const { return virtualKey_; }
    bool isCharacter() const { return character_ != 0; }
    // The character as typed (case included), 0 for none.
    char32_t character() const { return character_; }
    bool isUpTransition() const { return upTransition_; }
    bool isAltDown() const { return altDown_; }
    bool isCtrlDown() const { return ctrlDown_; }
    bool isShiftDown() const { return shiftDown_; }

private:
    VirtualKey virtualKey_;
    char32_t character_;
    bool upTransition_;
    bool altDown_;
    bool ctrlDown_;
    bool shiftDown_;
};
