#include "IObjectWindow.h"

#include "qt/WindowData.h"

IObjectWindow::IObjectWindow(IWindow* owner) {
    data().objectWindow = true;
    data().owner = owner;
    data().queue = MessageQueue::forCurrentThread();
}

IObjectWindow::~IObjectWindow() {
    // Events still queued for it are dropped.
    std::lock_guard lock(data().postMutex);
    data().closeRequested = true;
}
