/*
 * Drives and observes Qt widgets for the tests: it sends key and mouse events, sets window states,
 * grabs pixels and runs the event loop. A call that takes a window finds the Qt widget through
 * widgetOf and does nothing, or returns an empty result, when there is none or it is of the wrong
 * kind. Key and mouse events go straight to the widget with sendEvent, so they are handled before
 * the call returns. Apart from that, reportTextSet passes a control's text to the hook that
 * setTextHook installed.
 */
#include "ITestSupport.h"

#include "IMenu.h"
#include "qt/Widgets.h"
#include "qt/WindowData.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <mutex>

namespace {
// The test text hook; reportTextSet looks at the flag alone while no hook is set.
std::atomic<bool> textHookSet{false};
// Held while the hook runs, which is what makes setTextHook wait for a call in progress. It is not
// recursive, so a hook must not call setTextHook or set a text that leads back to reportTextSet.
std::mutex textHookMutex;
ITestSupport::TextHook textHook;
} // namespace

namespace ITestSupport {

namespace {
// The conversion fixes the layout, so that a scan line can be read as 0xAARRGGBB values. With a
// width of 4, x 1 of row 2 lands at index 9. On a scaled screen the image counts device pixels and
// can be larger than the widget.
Pixels toPixels(const QImage& grabbed) {
    QImage image = grabbed.convertToFormat(QImage::Format_ARGB32);
    Pixels pixels;
    pixels.width = image.width();
    pixels.height = image.height();
    pixels.argb.resize(static_cast<std::size_t>(pixels.width * pixels.height));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            pixels.argb[static_cast<std::size_t>(y * pixels.width + x)] = line[x];
    }
    return pixels;
}
} // namespace

void setTextHook(TextHook hook) {
    std::lock_guard lock(textHookMutex);
    textHook = std::move(hook);
    // Set after the hook and under the same lock; an empty function turns the flag off again.
    textHookSet = static_cast<bool>(textHook);
}

std::string shownText(const IWindow& field) {
    auto* line = qobject_cast<QLineEdit*>(widgetOf(&field));
    return line != nullptr ? line->text().toStdString() : std::string();
}

Pixels grabWindow(const IWindow& window) {
    QWidget* widget = widgetOf(&window);
    return widget ? toPixels(widget->grab().toImage()) : Pixels();
}

// Grabs the viewport alone, so headings and scroll bars are left out.
Pixels grabContainerData(const IWindow& container) {
    auto* view = qobject_cast<QAbstractItemView*>(widgetOf(&container));
    return view ? toPixels(view->viewport()->grab().toImage()) : Pixels();
}

void processEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The predicate is asked before each wait and once more after the last pass, so even maxPasses 0
// gives a true answer.
bool processEventsUntil(const std::function<bool()>& done, int maxPasses) {
    processEvents();
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (done())
            return true;
        // Waits for the next event, but no longer than a tick of the timer.
        QTimer tick;
        tick.setSingleShot(true);
        // Without the timer, WaitForMoreEvents would block until something else happened. 100 idle
        // passes last about a second.
        tick.start(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return done();
}

void typeKey(IWindow& window, IKeyboardEvent::VirtualKey virtualKey, char32_t character, bool alt,
             bool ctrl, bool shift) {
    static std::atomic<quint64> clock{1};
    QWidget* target = widgetOf(&window);
    if (!target)
        return;
    // Qt remembers this child while the window is inactive, so keys arrive even if the test never
    // activates the frame.
    if (QWidget* focus = target->focusWidget())
        target = focus;
    int key = 0;
    QString text;
    if (virtualKey == IKeyboardEvent::none) {
        text = QString::fromUcs4(&character, 1);
        // Qt names letter keys by their capital: 'a' gives key 0x41 with the text "a". A capital
        // does not set Shift; the caller passes that itself.
        QChar upper = text.at(0).toUpper();
        key = upper.unicode();
    } else if (virtualKey >= IKeyboardEvent::f1 && virtualKey <= IKeyboardEvent::f12) {
        key = Qt::Key_F1 + (virtualKey - IKeyboardEvent::f1);
    } else {
        switch (virtualKey) {
        case IKeyboardEvent::esc:
            key = Qt::Key_Escape;
            break;
        case IKeyboardEvent::tab:
            key = Qt::Key_Tab;
            break;
        case IKeyboardEvent::backTab:
            key = Qt::Key_Backtab;
            break;
        case IKeyboardEvent::deleteKey:
            key = Qt::Key_Delete;
            break;
        case IKeyboardEvent::enter:
            key = Qt::Key_Enter;
            break;
        case IKeyboardEvent::newLine:
            key = Qt::Key_Return;
            break;
        default:
            key = Qt::Key_unknown;
            break;
        }
    }
    Qt::KeyboardModifiers modifiers;
    if (alt)
        modifiers |= Qt::AltModifier;
    if (ctrl)
        modifiers |= Qt::ControlModifier;
    if (shift)
        modifiers |= Qt::ShiftModifier;
    // ShortcutOverride comes before the press, as in Qt's own order: it lets the focus widget
    // claim a key that would otherwise serve as a shortcut.
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, text);
        event.setTimestamp(clock++);
        QCoreApplication::sendEvent(target, &event);
    }
}

void setWindowState(IWindow& frame, bool minimized, bool maximized) {
    QWidget* widget = widgetOf(&frame);
    if (!widget)
        return;
    // Minimized wins when both flags are set; with neither, the window goes back to normal.
    Qt::WindowStates state = Qt::WindowNoState;
    if (minimized)
        state = Qt::WindowMinimized;
    else if (maximized)
        state = Qt::WindowMaximized;
    widget->setWindowState(state);
    processEvents();
}

void requestContainerMenu(IWindow& container, const IPoint& position) {
    auto* view = qobject_cast<QAbstractItemView*>(widgetOf(&container));
    if (!view)
        return;
    QWidget* viewport = view->viewport();
    // Qt counts y from the top: in a viewport 100 pixels high, y 0 becomes 99 and y 99 becomes 0.
    QPoint at(static_cast<int>(position.x()),
              viewport->height() - 1 - static_cast<int>(position.y()));
    emit view->customContextMenuRequested(at);
}

void clickContainerRow(IWindow& container, long rowIndex) {
    auto* view = qobject_cast<QAbstractItemView*>(widgetOf(&container));
    if (!view)
        return;
    // Aims at the middle of the row's cell in column 1. visualRect answers in viewport
    // coordinates, so the events go to the viewport and not to the view.
    QRect rect = view->visualRect(view->model()->index(static_cast<int>(rowIndex), 1));
    QPointF at = rect.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
}

} // namespace ITestSupport

void reportTextSet(const IWindow& control, const std::string& text) {
    if (!textHookSet.load())
        return;
    std::lock_guard lock(textHookMutex);
    // Asked again under the lock, since the hook may have been removed after the flag was read.
    if (textHook)
        textHook(control, text);
}
