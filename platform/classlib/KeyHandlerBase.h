#pragma once

#include "IHandler.h"
#include "IKeyboardEvent.h"

// Handles keyboard events. key() sees every press and release; by default it passes presses on
// to virtualKeyPressed or characterKeyPressed and reports releases not handled.
class KeyHandlerBase : public IHandler {
public:
    bool dispatchHandlerEvent(IEvent& event) override;

protected:
    virtual bool key(IKeyboardEvent& event);
    virtual bool virtualKeyPressed(IKeyboardEvent& event);
    virtual bool characterKeyPressed(IKeyboardEvent& event);
};
