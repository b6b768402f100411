#pragma once

#include "IControlEvent.h"
#include "IHandler.h"

// A control gaining or losing the input focus.
class FocusHandlerBase : public IHandler {
public:
    bool dispatchHandlerEvent(IEvent& event) override;

protected:
    virtual bool focusGained(IControlEvent& event);
    virtual bool focusLost(IControlEvent& event);
};
