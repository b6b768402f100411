#pragma once

class IWindow;
class IEvent;

// An event handler. Attached to windows; a window offers each event to its handlers, the most
// recently attached first, until one reports it handled (true); then the window's default
// processing runs if nobody did. A handler must stay alive while attached; detach it (or
// destroy the window) first.
class IHandler {
public:
    IHandler() = default;
    IHandler(const IHandler&) = delete;
    IHandler& operator=(const IHandler&) = delete;
    virtual ~IHandler();

    virtual IHandler& handleEventsFor(IWindow* window);
    virtual IHandler& stopHandlingEventsFor(IWindow* window);

    IHandler& enable(bool enable = true);
    IHandler& disable() { return enable(false); }
    bool isEnabled() const { return enabled_; }

    // Offers an event; true when handled. Runs on the window's thread.
    virtual bool dispatchHandlerEvent(IEvent& event) = 0;

private:
    bool enabled_ = true;
};
