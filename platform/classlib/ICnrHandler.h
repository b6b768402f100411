#pragma once

#include "ICnrEvents.h"
#include "IHandler.h"

// The container's notifications. Defaults: not handled; a cursor change not handled goes on to
// the record's ICnrObj::cursorChanged.
class ICnrHandler : public IHandler {
public:
    bool dispatchHandlerEvent(IEvent& event) override;

protected:
    virtual bool selectionChanged(ICnrEmphasisEvent& event);
    virtual bool cursoredChanged(ICnrEmphasisEvent& event);
    virtual bool viewScrolled(ICnrScrollEvent& event);
};
