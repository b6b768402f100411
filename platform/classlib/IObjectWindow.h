#pragma once

#include "IWindow.h"

// An invisible window with a message queue on the thread that creates it; that thread must run
// its message loop (ICurrentThread::processMsgs, or the main loop on the main thread). Events
// posted from any thread (postEvent) are offered to the handlers there one at a time, in the
// order they were posted. A close request (postEvent(IEvent::close)) joins the end of the queue,
// so everything posted before it still runs; then the window is destroyed and, with
// setDeleteObjectOnDestroy, the object is deleted on its own thread as soon as the close has
// been handled. Events posted after the close request are dropped.
class IObjectWindow : public IWindow {
public:
    explicit IObjectWindow(IWindow* owner = 0);
    ~IObjectWindow() override;

    IRectangle rect() const override { return IRectangle(); }
    IWindow& moveSizeTo(const IRectangle&) override { return *this; }
    IWindow& moveTo(const IPoint&) override { return *this; }
    IWindow& sizeTo(const ISize&) override { return *this; }
    ISize minimumSize() const override { return ISize(); }
    IWindow& show(bool) override { return *this; }
    IWindow& enable(bool) override { return *this; }
    IWindow& refresh(bool) override { return *this; }
};
