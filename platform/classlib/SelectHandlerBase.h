#pragma once

#include "IControlEvent.h"
#include "IHandler.h"

// Selections (a list's item chosen, a check box clicked) and enter notifications.
class SelectHandlerBase : public IHandler {
public:
    bool dispatchHandlerEvent(IEvent& event) override;

protected:
    virtual bool select(IControlEvent& event);
    virtual bool enter(IControlEvent& event);
};
