/*
 * Carries the sizes before and after a change as copies taken at construction, so a later resize
 * leaves the event as it was.
 */
#pragma once

#include "IEvent.h"
#include "ISize.h"

// A window's size has changed.
class ISizeEvent : public IEvent {
public:
    ISizeEvent(IWindow* window, const ISize& oldSize, const ISize& newSize)
        : IEvent(window, 0x0007), oldSize_(oldSize), newSize_(newSize) {}
    ISize oldSize() const { return oldSize_; }
    ISize newSize() const { return newSize_; }

private:
    ISize oldSize_;
    ISize newSize_;
};
using SizeChangeEvent = ISizeEvent;
using IResizeEvent = ISizeEvent;
