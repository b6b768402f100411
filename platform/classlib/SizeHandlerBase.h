#pragma once

#include "IHandler.h"
#include "ISizeEvent.h"

// Handles a change of the window's size. Defaults to not handled.
class SizeHandlerBase : public IHandler {
public:
    bool dispatchHandlerEvent(IEvent& event) override;

protected:
    virtual bool sizeChanged(ISizeEvent& event);
};
