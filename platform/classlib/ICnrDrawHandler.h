#pragma once

#include "ICnrEvents.h"
#include "IHandler.h"

// Owner drawing of details-view cells: return true when the cell has been drawn, false to let
// the container draw it.
class ICnrDrawHandler : public IHandler {
public:
    bool dispatchHandlerEvent(IEvent& event) override;

protected:
    virtual bool drawDetailsCell(ICnrDrawItemEvent& event);
};
