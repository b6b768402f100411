#pragma once

#include "ICommandEvent.h"
#include "IHandler.h"

// Handles command and system-command events. Both default to not handled.
class CommandHandlerBase : public IHandler {
public:
    bool dispatchHandlerEvent(IEvent& event) override;

protected:
    virtual bool command(ICommandEvent& event);
    // The system menu's commands; SC_CLOSE (0x8004) is the close.
    virtual bool systemCommand(ICommandEvent& event);
};
