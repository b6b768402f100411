#pragma once

#include "IBase.h"
#include "IColor.h"
#include "IEvent.h"
#include "IRectangle.h"

#include <memory>

class IHandler;

// The base of every window. Rectangles and points are in bottom-left coordinates: a top-level
// window's in the desktop's, a child's in its parent's.
//
// Threads: a visible window and its controls live on the main thread. A call on one from any
// other thread runs on the main thread and returns when done, so each thread's calls land in
// the order it made them; the main thread never waits for another thread. A call on a window
// destroyed meanwhile does nothing (a query then returns an empty value). An object window
// (IObjectWindow) lives on the thread that made it instead.
//
// Lifetime: with setDestroyWindowOnDelete (on by default) deleting the object destroys its
// window; with setDeleteObjectOnDestroy the object deletes itself once its window has been
// destroyed (closed, or its parent destroyed).
class IWindow {
public:
    using Style = IBitFlag;
    static constexpr Style noStyle{0};
    static constexpr Style visible{0x80000000};
    static constexpr Style disabled{0x40000000};
    static constexpr Style clipChildren{0x20000000};
    static constexpr Style clipSiblings{0x10000000};
    static constexpr Style saveBits{0x08000000};

    IWindow(const IWindow&) = delete;
    IWindow& operator=(const IWindow&) = delete;
    virtual ~IWindow();

    unsigned long id() const;
    IWindow* parent() const;
    IWindow* owner() const;
    IWindow& setOwner(IWindow* owner);
    // False once the window has been destroyed.
    bool isValid() const;

    virtual IRectangle rect() const;
    virtual IWindow& moveSizeTo(const IRectangle& newRect);
    virtual IWindow& moveTo(const IPoint& bottomLeft);
    virtual IWindow& sizeTo(const ISize& newSize);
    ISize size() const;
    IPoint position() const;
    // The smallest size at which the window's contents still fit.
    virtual ISize minimumSize() const;

    virtual IWindow& show(bool showWindow = true);
    IWindow& hide() { return show(false); }
    bool isVisible() const;
    IWindow& setFocus();
    bool hasFocus() const;
    virtual IWindow& enable(bool enableWindow = true);
    IWindow& disable() { return enable(false); }
    bool isEnabled() const;

    // Repaints the window; immediate repaints before returning.
    virtual IWindow& refresh(bool immediate = false);
    // Marks an area for repainting, in the window's own bottom-left coordinates.
    virtual IWindow& invalidateRect(const IRectangle& area, bool includeDescendants = true);

    IWindow& setBackgroundColor(const IColor& color);
    IColor backgroundColor() const;
    IWindow& setForegroundColor(const IColor& color);
    IColor foregroundColor() const;
    IWindow& setHiliteForegroundColor(const IColor& color);
    IColor hiliteForegroundColor() const;
    IWindow& setHiliteBackgroundColor(const IColor& color);
    IColor hiliteBackgroundColor() const;

    IWindow& setDeleteObjectOnDestroy(bool deleteOnDestroy = true);
    bool willDeleteObjectOnDestroy() const;
    IWindow& setDestroyWindowOnDelete(bool destroyOnDelete = true);
    bool willDestroyWindowOnDelete() const;

    // Queues an event for the window's thread, to be offered to its handlers there. From any
    // thread; never waits. An event for a destroyed window is dropped.
    void postEvent(unsigned long eventId, IEventParameter1 parameter1 = 0ul,
                   IEventParameter2 parameter2 = 0ul) const;

    // Offers an event to the handlers, then to the default processing. Window's thread only.
    bool dispatch(IEvent& event);

    // The desktop: the parent of top-level windows; its rect() is the screen.
    static IWindow* desktopWindow();

    struct Data;
    Data& data() const { return *data_; }

protected:
    IWindow();
    // What happens to an event no handler took. The default passes commands on to the owner,
    // turns the system close command into close(), and destroys the window on a close request.
    virtual bool defaultProcessing(IEvent& event);
    // Destroys the window (not the object, unless setDeleteObjectOnDestroy).
    void destroyWindow();

private:
    friend class IHandler;
    std::unique_ptr<Data> data_;
};
