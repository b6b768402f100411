#pragma once

#include "IControlEvent.h"
#include "IHandler.h"

// An entry field's text changed, by the user or by the program.
class EditHandlerBase : public IHandler {
public:
    bool dispatchHandlerEvent(IEvent& event) override;

protected:
    virtual bool contentsChanged(IControlEvent& event);
};
