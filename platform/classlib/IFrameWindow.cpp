#include "IFrameWindow.h"

#include "IApplication.h"
#include "ICommandEvent.h"
#include "IResourceLibrary.h"
#include "ISizeEvent.h"
#include "qt/Widgets.h"
#include "qt/WindowData.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QPixmap>
#include <QResizeEvent>
#include <QWindow>

// The body fills the central area without margins or spacing, so the client and the extensions
// share its full height.
FrameWidget::FrameWidget() : body_(new QWidget(this)), layout_(new QVBoxLayout(body_)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setCentralWidget(body_);
}

void FrameWidget::closeEvent(QCloseEvent* event) {
    // The window manager's close button is the system menu's close: the frame's handlers decide.
    event->ignore();
    // Posted rather than handled here, so Qt's close event has returned before a handler or the
    // default processing can hide or destroy the frame.
    if (IWindow* window = windowOfWidget(this))
        window->postEvent(IEvent::systemCommand, IEventData(SC_CLOSE), IEventData(2, 0));
}

void FrameWidget::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Geometry is recorded in the normal state only; recording it while maximized would overwrite
    // the rectangle the frame must return to.
    if (trackRestore && windowState() == Qt::WindowNoState)
        restoreGeometry = geometry();
    if (IWindow* window = windowOfWidget(this)) {
        ISizeEvent sizeEvent(window, ISize(event->oldSize().width(), event->oldSize().height()),
                             ISize(event->size().width(), event->size().height()));
        // Dispatched directly, unlike the close command, so the size handlers run inside Qt's
        // resize event.
        window->dispatch(sizeEvent);
    }
}

void FrameWidget::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (trackRestore && windowState() == Qt::WindowNoState)
        restoreGeometry = geometry();
}

void FrameWidget::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The isValid test keeps a frame with no stored rectangle from collapsing to an empty one, and
    // the comparison avoids a needless setGeometry.
    if (event->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState &&
        restoreGeometry.isValid() && geometry() != restoreGeometry) {
        // Back to normal: the rectangle set while minimized or maximized applies now.
        setGeometry(restoreGeometry);
    }
}

namespace {
// Only the decorations the style names. A frame that is not to be listed in the window list is
// a tool window, which task bars leave out.
Qt::WindowFlags frameFlags(const IWindow::Style& style) {
    Qt::WindowFlags flags =
        style.contains(IFrameWindow::windowList) ? Qt::Window : Qt::WindowFlags(Qt::Tool);
    // This hint turns off the decorations Qt would add by itself; those wanted are then named one
    // by one. A style of titleBar and windowList gives Window, CustomizeWindowHint and
    // WindowTitleHint, thus a title but no buttons.
    flags |= Qt::CustomizeWindowHint;
    if (style.contains(IFrameWindow::titleBar))
        flags |= Qt::WindowTitleHint;
    // The close button comes with the system menu; there is no separate style for it.
    if (style.contains(IFrameWindow::systemMenu))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style.contains(IFrameWindow::minimizeButton))
        flags |= Qt::WindowMinimizeButtonHint;
    if (style.contains(IFrameWindow::maximizeButton))
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}
} // namespace

IFrameWindow::IFrameWindow(const std::string& title, unsigned long id, const Style& style)
    : IFrameWindow(id, nullptr, nullptr, IRectangle(), style, title) {}

IFrameWindow::IFrameWindow(unsigned long id, IWindow* parent, IWindow* owner,
                           const IRectangle& initial, const Style& style,
                           const std::string& title) {
    // The application has to exist before a widget is created, so this comes ahead of the
    // main-thread work.
    ensureApplication();
    data().id = id;
    data().parent = parent;
    data().owner = owner;
    runOnMainThread([&] {
        installKeyRouting();
        auto* frame = new FrameWidget;
        frame->setWindowFlags(frameFlags(style));
        frame->setWindowTitle(QString::fromStdString(title));
        attachWidget(this, frame);
        // An empty rectangle leaves size and position to Qt.
        if (!initial.isEmpty())
            frame->setGeometry(toQtRect(initial, desktopHeight()));
        // Gives the restore rectangle a start value, even if the frame is maximized before a move
        // or resize event has recorded one.
        frame->restoreGeometry = frame->geometry();
    });
    if (style.contains(accelerator))
        setAcceleratorTable(id);
    // Last, so the frame appears with its flags, title and accelerators in place. During
    // construction this call reaches IFrameWindow's show(), not an override in a derived class.
    if (style.contains(visible))
        show();
}

IFrameWindow::~IFrameWindow() {
    releaseWidget(this);
}

IFrameWindow& IFrameWindow::setTitle(const std::string& title) {
    withWidget(this, [&](QWidget* w) { w->setWindowTitle(QString::fromStdString(title)); });
    return *this;
}

std::string IFrameWindow::title() const {
    std::string result;
    withWidget(this, [&](QWidget* w) { result = w->windowTitle().toStdString(); });
    return result;
}

IFrameWindow& IFrameWindow::setIcon(unsigned long iconResourceId) {
    std::vector<unsigned char> bytes = IResourceLibrary::icon(iconResourceId);
    if (bytes.empty())
        return *this;
    withWidget(this, [&](QWidget* w) {
        QPixmap pixmap;
        // Bytes that do not decode as an image leave the present icon in place.
        if (pixmap.loadFromData(bytes.data(), static_cast<unsigned>(bytes.size())))
            w->setWindowIcon(QIcon(pixmap));
    });
    return *this;
}

bool IFrameWindow::hasIcon() const {
    bool result = false;
    withWidget(this, [&](QWidget* w) { result = !w->windowIcon().isNull(); });
    return result;
}

IFrameWindow& IFrameWindow::setClient(IWindow* client) {
    withWidget<FrameWidget>(this, [&](FrameWidget* frame) {
        // The old client's widget leaves the layout before the pointer to it is replaced; the
        // client itself is not deleted.
        if (QWidget* old = widgetOf(data().client))
            frame->bodyLayout()->removeWidget(old);
        data().client = client;
        QWidget* widget = widgetOf(client);
        if (!widget)
            return;
        widget->setParent(frame->body());
        // The stretch of 1 against 0 for the extensions gives the client the spare height: in a
        // body 400 high with one extension fixed at 30, the client gets 370.
        frame->bodyLayout()->insertWidget(0, widget, 1);
        widget->show();
    });
    return *this;
}

IWindow* IFrameWindow::client() const {
    IWindow* result = nullptr;
    // The client pointer is written on the main thread, so reading it there needs no lock.
    runOnMainThread([&] { result = data().client; });
    return result;
}

IFrameWindow& IFrameWindow::addExtension(IWindow* extension, Location location,
                                         unsigned long fixedHeight) {
    withWidget<FrameWidget>(this, [&](FrameWidget* frame) {
        QWidget* widget = widgetOf(extension);
        if (!widget)
            return;
        widget->setParent(frame->body());
        // A height of 0 means none was given: the Fixed policy then holds the widget at its size
        // hint, while its horizontal policy stays as it was.
        if (fixedHeight)
            widget->setFixedHeight(static_cast<int>(fixedHeight));
        else
            widget->setSizePolicy(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        // Above the client, the newest extension goes on top: adding A and then B gives B, A,
        // client. Below it, extensions follow in the order they are added.
        if (location == aboveClient)
            frame->bodyLayout()->insertWidget(0, widget, 0);
        else
            frame->bodyLayout()->addWidget(widget, 0);
        widget->show();
    });
    return *this;
}

IFrameWindow& IFrameWindow::setAcceleratorTable(unsigned long tableId) {
    auto table = IResourceLibrary::acceleratorTable(tableId);
    runOnMainThread([&] { data().accelerators = table; });
    return *this;
}

namespace {

// Raises the frames that the window owns, once the window system has the window on the screen:
// a raise sent before the window manager has put the owner up would be undone by it.
class OwnedFramesToFront : public QObject {
public:
    OwnedFramesToFront(const IWindow* owner, QWindow* shown) : QObject(shown), owner_(owner) {}
    static void when(const IWindow* owner, QWidget* widget) {
        QWindow* shown = widget->windowHandle();
        if (shown && shown->isExposed())
            raiseFramesOf(owner);
        else if (shown)
            shown->installEventFilter(new OwnedFramesToFront(owner, shown));
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            raiseFramesOf(owner_);
            deleteLater();
        }
        return false;
    }

private:
    static void raiseFramesOf(const IWindow* owner) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            IWindow* window = windowOfWidget(widget);
            if (window && window->owner() == owner && widget->isVisible() &&
                dynamic_cast<IFrameWindow*>(window))
                widget->raise();
        }
    }

    const IWindow* owner_;
};

} // namespace

IWindow& IFrameWindow::show(bool showWindow) {
    withWidget(this, [&](QWidget* w) {
        w->setVisible(showWindow);
        if (showWindow) {
            w->raise();
            w->activateWindow();
            // As on the desktop the program came from, the frames a frame owns stand in front of
            // it.
            OwnedFramesToFront::when(this, w);
        }
    });
    return *this;
}

IFrameWindow& IFrameWindow::maximize() {
    withWidget(this, [&](QWidget* w) { w->setWindowState(Qt::WindowMaximized); });
    return *this;
}

IFrameWindow& IFrameWindow::minimize() {
    // The state is replaced, not combined: minimizing a maximized frame drops the maximized flag,
    // so restore() leads to the normal state.
    withWidget(this, [&](QWidget* w) { w->setWindowState(Qt::WindowMinimized); });
    return *this;
}

IFrameWindow& IFrameWindow::restore() {
    withWidget(this, [&](QWidget* w) { w->setWindowState(Qt::WindowNoState); });
    return *this;
}

bool IFrameWindow::isMinimized() const {
    bool result = false;
    withWidget(this, [&](QWidget* w) { result = w->windowState() & Qt::WindowMinimized; });
    return result;
}

bool IFrameWindow::isMaximized() const {
    bool result = false;
    withWidget(this, [&](QWidget* w) { result = w->windowState() & Qt::WindowMaximized; });
    return result;
}

IRectangle IFrameWindow::restoreRect() const {
    IRectangle result;
    withWidget<FrameWidget>(this, [&](FrameWidget* frame) {
        // In the normal state the live geometry counts; otherwise the widget's geometry is that of
        // the other state, so the stored rectangle is used.
        QRect normal =
            frame->windowState() == Qt::WindowNoState ? frame->geometry() : frame->restoreGeometry;
        result = fromQtRect(normal, desktopHeight());
    });
    return result;
}

IRectangle IFrameWindow::rect() const {
    IRectangle result;
    withWidget(this, [&](QWidget* w) { result = fromQtRect(w->geometry(), desktopHeight()); });
    return result;
}

IWindow& IFrameWindow::moveSizeTo(const IRectangle& newRect) {
    withWidget<FrameWidget>(this, [&](FrameWidget* frame) {
        QRect geometry = toQtRect(newRect, desktopHeight());
        frame->restoreGeometry = geometry;
        // A minimized or maximized frame keeps its state; the rectangle is where it returns.
        if (frame->windowState() == Qt::WindowNoState)
            frame->setGeometry(geometry);
    });
    return *this;
}

ISize IFrameWindow::minimumSize() const {
    ISize result;
    withWidget(this, [&](QWidget* w) {
        QSize hint = w->minimumSizeHint();
        // Qt reports a missing hint as -1 by -1, which becomes 0 by 0 here.
        result = ISize(std::max(0, hint.width()), std::max(0, hint.height()));
    });
    return result;
}

IFrameWindow& IFrameWindow::close() {
    postEvent(IEvent::close);
    return *this;
}

// Runs for events that no handler took. A system close is turned into a queued close request, so
// handlers get a second chance to stop it when that request arrives; only then is the frame
// destroyed or the main loop ended. Other system commands go to IWindow.
bool IFrameWindow::defaultProcessing(IEvent& event) {
    if (event.eventId() == IEvent::systemCommand && event.parameter1().number1() == SC_CLOSE) {
        close();
        return true;
    }
    if (event.eventId() == IEvent::close) {
        if (owner()) {
            destroyWindow();
        } else {
            // The application's main window: its close ends the main message loop.
            hide();
            IApplication::current().exit(0);
        }
        return true;
    }
    return IWindow::defaultProcessing(event);
}
