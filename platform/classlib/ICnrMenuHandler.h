#pragma once

#include "ICnrEvents.h"
#include "IHandler.h"

// The container's pop-up menu request (right mouse button, or the menu key).
class ICnrMenuHandler : public IHandler {
public:
    bool dispatchHandlerEvent(IEvent& event) override;

protected:
    virtual bool popUpMenuRequested(ICnrMenuEvent& event);
};
