#include "IWindow.h"

#include "ICommandEvent.h"
#include "IControl.h"
#include "IHandler.h"
#include "qt/WindowData.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <map>

namespace {

QHash<const QObject*, IWindow*>& widgetWindows() {
    static QHash<const QObject*, IWindow*> map;
    return map;
}

// Handles a widget that Qt destroys while its window object still exists, for example together
// with its parent widget. A null window in the token means there is nothing left to update.
void widgetDestroyed(const std::shared_ptr<WindowToken>& token) {
    IWindow* window = token->window;
    if (!window)
        return;
    IWindow::Data& data = window->data();
    widgetWindows().remove(data.widget.data());
    // Events still in the queue check this flag and are dropped.
    data.destroyed = true;
    {
        std::lock_guard lock(data.handlersMutex);
        // A dispatch in progress looks each handler up in this list before calling it, so clearing
        // the list keeps the remaining ones from running.
        data.handlers.clear();
    }
    if (data.deleteOnDestroy) {
        // Later, not inside Qt's destruction of the widget tree.
        postToMainThread([token] {
            // The window may have been deleted between posting and running, so the token is read
            // again.
            if (token->window)
                delete token->window;
        });
    }
}

} // namespace

// The signal captures the token, not the window, so a late signal finds null instead of a dangling
// pointer. The connection is kept for releaseWidget to cut.
void attachWidget(IWindow* window, QWidget* widget) {
    IWindow::Data& data = window->data();
    data.widget = widget;
    widgetWindows().insert(widget, window);
    auto token = data.token;
    data.destroyedConnection =
        QObject::connect(widget, &QObject::destroyed, [token] { widgetDestroyed(token); });
}

void releaseWidget(IWindow* window) {
    auto token = window->data().token;
    runOnMainThread([&] {
        IWindow::Data& data = window->data();
        QWidget* widget = data.widget.data();
        if (!widget)
            return;
        // Must come before the delete below, whose destroyed signal would otherwise run
        // widgetDestroyed on a window that is itself being destroyed.
        QObject::disconnect(data.destroyedConnection);
        widgetWindows().remove(widget);
        data.widget = nullptr;
        // Without this flag the widget lives on, no longer tied to a window.
        if (data.destroyOnDelete)
            delete widget;
    });
}

IWindow* windowOfWidget(const QObject* widget) {
    return widgetWindows().value(widget, nullptr);
}

// Starts at the widget itself and climbs the parents, so an inner widget without an entry of its
// own leads to the nearest enclosing window.
IWindow* windowAtOrAbove(const QObject* widget) {
    for (const QObject* object = widget; object; object = object->parent()) {
        if (IWindow* window = windowOfWidget(object))
            return window;
    }
    return nullptr;
}

QWidget* widgetOf(const IWindow* window) {
    return window ? window->data().widget.data() : nullptr;
}

int desktopHeight() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// A child widget is measured against its parent widget, a top-level one against the primary
// screen. rect and moveSizeTo must use the same height, or a rectangle read and set again would
// shift.
int containerHeight(const QWidget* widget) {
    if (widget && !widget->isWindow() && widget->parentWidget())
        return widget->parentWidget()->height();
    return desktopHeight();
}

// Qt's y is the distance from the area's top to the rectangle's top edge. In an area 600 high, a
// rectangle from bottom 100 to top 150 gets y = 600 - 150 = 450 and height 50.
QRect toQtRect(const IRectangle& rect, int areaHeight) {
    IRectangle r = rect.normalized();
    return QRect(static_cast<int>(r.left()), static_cast<int>(areaHeight - r.top()),
                 static_cast<int>(r.width()), static_cast<int>(r.height()));
}

// Reverses toQtRect: y 450 and height 50 in an area of 600 give bottom 600 - 500 = 100 and top
// 150. The sum y + height is used because QRect::bottom() is one less.
IRectangle fromQtRect(const QRect& rect, int areaHeight) {
    return IRectangle(rect.x(), areaHeight - (rect.y() + rect.height()), rect.x() + rect.width(),
                      areaHeight - rect.y());
}

IWindow::IWindow() : data_(std::make_unique<Data>()) {
    data_->self = this;
    data_->token->window = this;
}

IWindow::~IWindow() {
    if (data_->objectWindow) {
        data_->token->window = nullptr;
        return;
    }
    releaseWidget(this);
    auto token = data_->token;
    // Cleared on the main thread, where the queued work of widget windows reads the token.
    runOnMainThread([&] { token->window = nullptr; });
}

unsigned long IWindow::id() const {
    return data_->id;
}
IWindow* IWindow::parent() const {
    return data_->parent;
}
IWindow* IWindow::owner() const {
    return data_->owner;
}
IWindow& IWindow::setOwner(IWindow* owner) {
    data_->owner = owner;
    return *this;
}

bool IWindow::isValid() const {
    if (data_->objectWindow)
        return !data_->destroyed;
    bool valid = false;
    // The flag turns true just when withWidget runs the function, so validity means that a widget
    // was found.
    withWidget(this, [&](QWidget*) { valid = true; });
    return valid;
}

IRectangle IWindow::rect() const {
    IRectangle result;
    withWidget(this, [&](QWidget* w) { result = fromQtRect(w->geometry(), containerHeight(w)); });
    return result;
}

IWindow& IWindow::moveSizeTo(const IRectangle& newRect) {
    withWidget(this, [&](QWidget* w) { w->setGeometry(toQtRect(newRect, containerHeight(w))); });
    return *this;
}

IWindow& IWindow::moveTo(const IPoint& bottomLeft) {
    // Goes through rect and moveSizeTo, so a class that overrides those two, such as the desktop,
    // changes moveTo and sizeTo as well.
    IRectangle current = rect();
    return moveSizeTo(IRectangle(bottomLeft, current.size()));
}

IWindow& IWindow::sizeTo(const ISize& newSize) {
    // The bottom-left corner stays where it is.
    IRectangle current = rect();
    // Growing the height moves the top edge: from bottom 100 and height 50 to height 80, the top
    // goes from 150 to 180.
    return moveSizeTo(IRectangle(current.bottomLeft(), newSize));
}

ISize IWindow::size() const {
    return rect().size();
}
IPoint IWindow::position() const {
    return rect().bottomLeft();
}

ISize IWindow::minimumSize() const {
    ISize result;
    withWidget(this, [&](QWidget* w) {
        // Takes the larger value in each direction: a hint of 80 x 20 and a set minimum of 50 x 30
        // give 80 x 30.
        QSize hint = w->minimumSizeHint().expandedTo(w->minimumSize());
        if (!hint.isValid())
            hint = w->minimumSize();
        result = ISize(std::max(0, hint.width()), std::max(0, hint.height()));
    });
    return result;
}

IWindow& IWindow::show(bool showWindow) {
    withWidget(this, [&](QWidget* w) { w->setVisible(showWindow); });
    return *this;
}

bool IWindow::isVisible() const {
    bool result = false;
    withWidget(this, [&](QWidget* w) { result = w->isVisible(); });
    return result;
}

IWindow& IWindow::setFocus() {
    withWidget(this, [&](QWidget* w) {
        // A top-level window has to be active before keyboard input reaches a widget in it.
        if (w->isWindow()) {
            w->activateWindow();
            QApplication::setActiveWindow(w);
        }
        w->setFocus(Qt::OtherFocusReason);
    });
    return *this;
}

bool IWindow::hasFocus() const {
    bool result = false;
    withWidget(this, [&](QWidget* w) {
        QWidget* focus = QApplication::focusWidget();
        // Focus on an inner widget counts too, as with the edit field inside a compound control.
        result = focus && (focus == w || w->isAncestorOf(focus));
    });
    return result;
}

IWindow& IWindow::enable(bool enableWindow) {
    withWidget(this, [&](QWidget* w) { w->setEnabled(enableWindow); });
    return *this;
}

bool IWindow::isEnabled() const {
    bool result = false;
    // Qt reports false as well when a parent widget is disabled, even after enable(true) on this
    // one.
    withWidget(this, [&](QWidget* w) { result = w->isEnabled(); });
    return result;
}

IWindow& IWindow::refresh(bool immediate) {
    withWidget(this, [&](QWidget* w) {
        // repaint draws before it returns; update queues the painting and merges repeated
        // requests.
        if (immediate)
            w->repaint();
        else
            w->update();
    });
    return *this;
}

IWindow& IWindow::invalidateRect(const IRectangle& area, bool includeDescendants) {
    withWidget(this, [&](QWidget* w) {
        // The area is relative to this window, so it is flipped against the window's own height,
        // not the container's.
        QRect qtArea = toQtRect(area, w->height());
        w->update(qtArea);
        if (includeDescendants) {
            for (QWidget* child : w->findChildren<QWidget*>()) {
                // findChildren also returns nested widgets, and mapFrom converts through all
                // levels between. For a child at (30, 40), an area starting at (50, 60) starts at
                // (20, 20).
                QRect inChild = QRect(child->mapFrom(w, qtArea.topLeft()), qtArea.size());
                if (inChild.intersects(child->rect()))
                    child->update(inChild);
            }
        }
    });
    return *this;
}

namespace {

QColor toQColor(const IColor& color) {
    return QColor(color.redMix(), color.greenMix(), color.blueMix());
}
IColor fromQColor(const QColor& color) {
    return IColor(static_cast<unsigned char>(color.red()),
                  static_cast<unsigned char>(color.green()),
                  static_cast<unsigned char>(color.blue()));
}

void setRoles(const IWindow* window, std::initializer_list<QPalette::ColorRole> roles,
              const IColor& color, bool fill) {
    withWidget(window, [&](QWidget* w) {
        // Starts from the current palette so that roles not listed keep their colours.
        QPalette palette = w->palette();
        for (QPalette::ColorRole role : roles)
            palette.setColor(role, toQColor(color));
        w->setPalette(palette);
        // Qt leaves a plain child widget's background unpainted by default, so the new colour
        // would not show.
        if (fill)
            w->setAutoFillBackground(true);
    });
}

IColor roleColor(const IWindow* window, QPalette::ColorRole role) {
    IColor result;
    withWidget(window, [&](QWidget* w) { result = fromQColor(w->palette().color(role)); });
    return result;
}

} // namespace

IWindow& IWindow::setBackgroundColor(const IColor& color) {
    // Widgets draw their background from different roles: Window for plain areas, Base for text
    // fields, Button for push buttons. All three get the same colour, so reading Window back is
    // enough.
    setRoles(this, {QPalette::Window, QPalette::Base, QPalette::Button}, color, true);
    return *this;
}
IColor IWindow::backgroundColor() const {
    return roleColor(this, QPalette::Window);
}
IWindow& IWindow::setForegroundColor(const IColor& color) {
    setRoles(this, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, color, false);
    return *this;
}
IColor IWindow::foregroundColor() const {
    return roleColor(this, QPalette::WindowText);
}
IWindow& IWindow::setHiliteForegroundColor(const IColor& color) {
    setRoles(this, {QPalette::HighlightedText}, color, false);
    return *this;
}
IColor IWindow::hiliteForegroundColor() const {
    return roleColor(this, QPalette::HighlightedText);
}
IWindow& IWindow::setHiliteBackgroundColor(const IColor& color) {
    setRoles(this, {QPalette::Highlight}, color, false);
    return *this;
}
IColor IWindow::hiliteBackgroundColor() const {
    return roleColor(this, QPalette::Highlight);
}

IWindow& IWindow::setDeleteObjectOnDestroy(bool deleteOnDestroy) {
    data_->deleteOnDestroy = deleteOnDestroy;
    return *this;
}
bool IWindow::willDeleteObjectOnDestroy() const {
    return data_->deleteOnDestroy;
}
IWindow& IWindow::setDestroyWindowOnDelete(bool destroyOnDelete) {
    data_->destroyOnDelete = destroyOnDelete;
    return *this;
}
bool IWindow::willDestroyWindowOnDelete() const {
    return data_->destroyOnDelete;
}

void IWindow::postEvent(unsigned long eventId, IEventParameter1 parameter1,
                        IEventParameter2 parameter2) const {
    auto token = data_->token;
    std::shared_ptr<MessageQueue> queue;
    if (data_->objectWindow) {
        std::lock_guard lock(data_->postMutex);
        if (data_->closeRequested)
            return; // behind a close request: the window will be gone
        if (eventId == IEvent::close)
            data_->closeRequested = true;
        queue = data_->queue;
    } else {
        queue = mainQueue();
    }
    if (!queue) {
        return;
    }
    queue->post([token, eventId, parameter1, parameter2] {
        IWindow* window = token->window;
        if (!window || window->data().destroyed)
            return;
        IEvent event(window, eventId, parameter1, parameter2);
        window->dispatch(event);
        // An object window destroyed by its own event (its close) goes at once, before anything
        // queued behind it: a thread asked to end its loop behind the close ends with it gone.
        if (token->window == window && window->data().objectWindow && window->data().destroyed &&
            window->data().deleteOnDestroy)
            delete window;
    });
}

// Calls the handlers from the last in the list to the first until one returns true. It works on a
// copy so that no lock is held during a call and handlers may be attached or detached meanwhile;
// one attached during the call waits for the next event.
bool IWindow::dispatch(IEvent& event) {
    std::vector<IHandler*> handlers;
    {
        std::lock_guard lock(data_->handlersMutex);
        handlers = data_->handlers;
    }
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        bool stillAttached = false;
        {
            std::lock_guard lock(data_->handlersMutex);
            stillAttached = std::find(data_->handlers.begin(), data_->handlers.end(), *it) !=
                            data_->handlers.end();
        }
        // The attachment test comes first: a detached handler may already be deleted, and its
        // pointer must not be followed.
        if (stillAttached && (*it)->isEnabled() && (*it)->dispatchHandlerEvent(event))
            return true;
    }
    return defaultProcessing(event);
}

bool IWindow::defaultProcessing(IEvent& event) {
    switch (event.eventId()) {
    case IEvent::command:
        // A control's unhandled command goes on to its owner, as a canvas passes on the
        // commands of the controls on it.
        if (dynamic_cast<IControl*>(this) && data_->owner) {
            // A new event is needed because an event names its window. If the owner is a control
            // with an owner too, the command climbs further; the result is copied back for the
            // original event.
            IEvent forwarded(data_->owner, event.eventId(), event.parameter1(), event.parameter2());
            bool handled = data_->owner->dispatch(forwarded);
            event.setResult(forwarded.result());
            return handled;
        }
        return false;
    case IEvent::close:
        // Reached when no handler has taken the event, so a handler can keep the window open by
        // returning true for close.
        destroyWindow();
        return true;
    default:
        return false;
    }
}

void IWindow::destroyWindow() {
    if (data_->objectWindow) {
        // A second call returns here, so the deletion below is queued once at most.
        if (data_->destroyed)
            return;
        data_->destroyed = true;
        {
            std::lock_guard lock(data_->postMutex);
            // From here on postEvent refuses further events for this window.
            data_->closeRequested = true;
        }
        {
            std::lock_guard lock(data_->handlersMutex);
            data_->handlers.clear();
        }
        if (data_->deleteOnDestroy && data_->queue) {
            // Queued behind the event being dispatched, on the window's own thread.
            auto token = data_->token;
            data_->queue->post([token] {
                if (token->window)
                    delete token->window;
            });
        }
        return;
    }
    auto token = data_->token;
    runOnMainThread([&] {
        // The window may be gone by the time the main thread gets here, and data_ with it, so the
        // token is tested before data_ is touched.
        if (!token->window)
            return;
        if (QWidget* widget = data_->widget.data())
            delete widget; // the destroyed signal does the rest
    });
}

namespace {

// The desktop: the screen, as the parent of every frame.
class DesktopWindow : public IWindow {
public:
    IRectangle rect() const override {
        // A screen can be queried only once the Qt application exists. Without a screen the
        // rectangle stays as constructed.
        ensureApplication();
        IRectangle result;
        runOnMainThread([&] {
            QScreen* screen = QGuiApplication::primaryScreen();
            if (screen)
                result = IRectangle(0, 0, screen->geometry().width(), screen->geometry().height());
        });
        return result;
    }
    ISize minimumSize() const override { return rect().size(); }
    // Moving, hiding and disabling do nothing, as the desktop has no widget behind it.
    IWindow& moveSizeTo(const IRectangle&) override { return *this; }
    IWindow& show(bool) override { return *this; }
    IWindow& enable(bool) override { return *this; }
};

} // namespace

IWindow* IWindow::desktopWindow() {
    // Created on the first call and kept until the process ends, so frames can hold the pointer
    // without owning it.
    static DesktopWindow* desktop = new DesktopWindow;
    return desktop;
}
