#pragma once

#include "IEvent.h"
#include "IPoint.h"
#include "IRectangle.h"

class ICnrCtl;
class ICnrObj;
class IContainerColumn;
class IPresSpace;

// Notifications of the container control, delivered on the main thread to the handlers of the
// container.

// A record's selection or cursor emphasis changed.
class ICnrEmphasisEvent : public IEvent {
public:
    enum Emphasis { selection, cursor };
    ICnrEmphasisEvent(ICnrCtl* container, IWindow* window, ICnrObj* object, Emphasis emphasis,
                      bool on)
        : IEvent(window, 0x0030), container_(container), object_(object), emphasis_(emphasis),
          on_(on) {}
    ICnrCtl* container() const { return container_; }
    ICnrObj* object() const { return object_; }
    Emphasis emphasis() const { return emphasis_; }
    bool isOn() const { return on_; }

private:
    ICnrCtl* container_;
    ICnrObj* object_;
    Emphasis emphasis_;
    bool on_;
};
using ContainerEmphasisEvent = ICnrEmphasisEvent;

// The view scrolled.
class ICnrScrollEvent : public IEvent {
public:
    ICnrScrollEvent(ICnrCtl* container, IWindow* window, bool vertical, long amount)
        : IEvent(window, 0x0030), container_(container), vertical_(vertical), amount_(amount) {}
    ICnrCtl* container() const { return container_; }
    bool isVertical() const { return vertical_; }
    long amount() const { return amount_; }

private:
    ICnrCtl* container_;
    bool vertical_;
    long amount_;
};
using ContainerScrollEvent = ICnrScrollEvent;

// A pop-up menu was asked for: the record under the pointer (or none) and the pointer's
// position in the container's bottom-left coordinates.
class ICnrMenuEvent : public IEvent {
public:
    ICnrMenuEvent(ICnrCtl* container, IWindow* window, ICnrObj* object, const IPoint& position)
        : IEvent(window, 0x0030), container_(container), object_(object), position_(position) {}
    ICnrCtl* container() const { return container_; }
    ICnrObj* menuObject() const { return object_; }
    IPoint mousePosition() const { return position_; }

private:
    ICnrCtl* container_;
    ICnrObj* object_;
    IPoint position_;
};
using ContainerMenuEvent = ICnrMenuEvent;

// One details-view cell is being drawn. itemRect is in the bottom-left coordinates of the
// container's data area, the window presSpace draws into.
class ICnrDrawItemEvent : public IEvent {
public:
    ICnrDrawItemEvent(ICnrCtl* container, IWindow* window, ICnrObj* object,
                      const IContainerColumn* column, const IRectangle& itemRect,
                      IPresSpace* presSpace)
        : IEvent(window, 0x0030), container_(container), object_(object), column_(column),
          itemRect_(itemRect), presSpace_(presSpace) {}
    ICnrCtl* container() const { return container_; }
    ICnrObj* object() const { return object_; }
    const IContainerColumn* column() const { return column_; }
    IRectangle itemRect() const { return itemRect_; }
    IPresSpace& presSpace() const { return *presSpace_; }

private:
    ICnrCtl* container_;
    ICnrObj* object_;
    const IContainerColumn* column_;
    IRectangle itemRect_;
    IPresSpace* presSpace_;
};
using ContainerDrawEvent = ICnrDrawItemEvent;
