#pragma once

#include "IEvent.h"

// The system menu's close command.
inline constexpr unsigned long SC_CLOSE = 0x8004;

// A command or system-command event. The command id is the low half of the first parameter.
// For a command posted with IWindow::postEvent the second parameter is the poster's own value.
class ICommandEvent : public IEvent {
public:
    enum Source { unknown = 0, pushButton = 1, menu = 2, accelerator = 3 };

    explicit ICommandEvent(const IEvent& event) : IEvent(event) {}

    unsigned long commandId() const { return parameter1().number1(); }
    // Where a command from a control, menu or accelerator came from (low half of parameter 2).
    Source source() const { return static_cast<Source>(parameter2().number1()); }
    bool isSystemCommand() const { return eventId() == IEvent::systemCommand; }
};
using CommandEvent = ICommandEvent;
