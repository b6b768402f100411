#pragma once

#include "IHandler.h"

#include <memory>
#include <string>

class FlyOverTextControl;

// Fly-over help for the controls of the windows it handles: while the pointer rests on a
// control, its text appears in the fly-over text control. A control's text is the one set with
// setFlyText, else the string-table entry under the control's id (IResourceLibrary), else none.
// Delays are in milliseconds.
class IFlyOverHelpHandler : public IHandler {
public:
    IFlyOverHelpHandler(FlyOverTextControl* flyText, unsigned long initialDelay = 0,
                        unsigned long delay = 0);
    ~IFlyOverHelpHandler() override;

    IHandler& handleEventsFor(IWindow* window) override;
    IHandler& stopHandlingEventsFor(IWindow* window) override;
    bool dispatchHandlerEvent(IEvent& event) override;

    // From any thread.
    IFlyOverHelpHandler& setFlyText(const IWindow& control, const std::string& text);
    // Back to the string table's text.
    IFlyOverHelpHandler& removeFlyText(const IWindow& control);
    // The text that would show for the control now; empty for none.
    std::string flyText(const IWindow& control) const;

    struct Data;

private:
    std::unique_ptr<Data> data_;
};
