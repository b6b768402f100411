#pragma once

#include "IEvent.h"

// A control's notification (a selection, an enter, a focus change, a changed text), offered to
// the handlers of the control that sent it, synchronously as the window system sends it.
class IControlEvent : public IEvent {
public:
    static constexpr unsigned long controlNotification = 0x0030;
    enum Notification { select = 1, enter = 2, focusGained = 3, focusLost = 4, contentsChange = 5 };

    IControlEvent(IWindow* control, Notification notification)
        : IEvent(control, controlNotification, static_cast<unsigned long>(notification), 0ul) {}
    explicit IControlEvent(const IEvent& event) : IEvent(event) {}

    Notification notification() const {
        return static_cast<Notification>(parameter1().asUnsignedLong());
    }
    IWindow* controlWindow() const { return window(); }
};
