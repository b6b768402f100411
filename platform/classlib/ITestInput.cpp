#include "ITestInput.h"

#include "qt/PanelCacheStyle.h"
#include "qt/WindowData.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ITestSupport {

namespace {

// The top-level window that takes the widget's input, and the widget's middle in it.
QWindow* inputWindow(const IWindow& window, QPoint* at) {
    QWidget* widget = widgetOf(&window);
    if (!widget || !widget->window()->windowHandle())
        return nullptr;
    *at = widget->mapTo(widget->window(), widget->rect().center());
    return widget->window()->windowHandle();
}

Qt::Key characterKey(char32_t character) {
    return static_cast<Qt::Key>(QString::fromUcs4(&character, 1).toUpper().at(0).unicode());
}

// QtTest moves the pointer within a window; the crossing from one top-level window to another
// is the window system's notice, given here as the platform gives it.
void movePointerTo(QWindow* target, QPoint at) {
    static QPointer<QWindow> under;
    if (under != target) {
        if (under) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(under, &leave);
        }
        QEnterEvent enter(at, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &enter);
        under = target;
    }
    QTest::mouseMove(target, at);
    QCoreApplication::processEvents();
}

// Fills the item under the pointer, as several desktop styles do.
class HoverStyle : public QProxyStyle {
public:
    HoverStyle(QStyle* base, QColor fill) : QProxyStyle(base), fill_(fill) {}
    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        if (auto* view = qobject_cast<QAbstractItemView*>(widget))
            view->viewport()->setAttribute(Qt::WA_Hover, true);
    }
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelItemViewItem && (option->state & State_MouseOver) &&
            !(option->state & State_Selected)) {
            painter->fillRect(option->rect, fill_);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    QColor fill_;
};

} // namespace

void useHoverStyle(unsigned long hoverFill) {
    QApplication::setStyle(
        new HoverStyle(makePanelCacheStyle(), QColor::fromRgb(static_cast<QRgb>(hoverFill))));
}

void useOwnStyle() {
    QApplication::setStyle(makePanelCacheStyle());
}

void movePointerOnto(const IWindow& window) {
    QPoint at;
    if (QWindow* target = inputWindow(window, &at))
        movePointerTo(target, at);
}

void movePointerOntoContainerCell(const IWindow& container, long rowIndex, long column) {
    auto* view = qobject_cast<QAbstractItemView*>(widgetOf(&container));
    if (!view || !view->window()->windowHandle())
        return;
    QRect cell = view->visualRect(
        view->model()->index(static_cast<int>(rowIndex), static_cast<int>(column)));
    movePointerTo(view->window()->windowHandle(),
                  view->viewport()->mapTo(view->window(), cell.center()));
}

void clickWithMouse(const IWindow& window) {
    QPoint at;
    if (QWindow* target = inputWindow(window, &at))
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

bool openContextMenuWithMouse(const IWindow& window, const std::function<void()>& whileShown) {
    QPoint at;
    QWindow* target = inputWindow(window, &at);
    if (!target)
        return false;
    // A menu may run its own loop inside the press or just pop up: this watches for it either way.
    bool shown = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        watch.stop();
        shown = true;
        whileShown();
        menu->close();
    });
    watch.start();
    // The menu opens on the press; the release follows once it is closed, or the menu would
    // take the release as the end of its own click.
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, at);
    for (int pass = 0; pass < 200 && !shown; ++pass)
        QTest::qWait(5);
    watch.stop();
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    return shown;
}

void keyClick(IWindow& window, char32_t character, bool alt) {
    QWidget* widget = widgetOf(&window);
    if (!widget)
        return;
    if (QWidget* focus = widget->window()->focusWidget())
        widget = focus;
    QTest::keyClick(widget, characterKey(character), alt ? Qt::AltModifier : Qt::NoModifier);
}

namespace {

Qt::Key qtKey(IKeyboardEvent::VirtualKey virtualKey) {
    if (virtualKey >= IKeyboardEvent::f1 && virtualKey <= IKeyboardEvent::f12)
        return static_cast<Qt::Key>(Qt::Key_F1 + (virtualKey - IKeyboardEvent::f1));
    if (virtualKey == IKeyboardEvent::esc)
        return Qt::Key_Escape;
    return Qt::Key_unknown;
}

} // namespace

void keyClick(IWindow& window, IKeyboardEvent::VirtualKey virtualKey) {
    QWidget* widget = widgetOf(&window);
    if (!widget)
        return;
    if (QWidget* focus = widget->window()->focusWidget())
        widget = focus;
    QTest::keyClick(widget, qtKey(virtualKey));
}

bool keyClickAtActiveWindow(char32_t character, bool alt) {
    QWindow* active = QGuiApplication::focusWindow();
    if (!active)
        return false;
    QTest::keyClick(active, characterKey(character), alt ? Qt::AltModifier : Qt::NoModifier);
    return true;
}

bool keyClickAtActiveWindow(IKeyboardEvent::VirtualKey virtualKey) {
    QWindow* active = QGuiApplication::focusWindow();
    if (!active)
        return false;
    QTest::keyClick(active, qtKey(virtualKey));
    return true;
}

IWindow* activeFrame() {
    return windowOfWidget(QApplication::activeWindow());
}

bool helpWindowIsActive() {
    return qobject_cast<QTextBrowser*>(QApplication::activeWindow()) != nullptr;
}

IWindow* frameInFrontAt(const IPoint& desktopPoint) {
    QPoint at(static_cast<int>(desktopPoint.x()),
              static_cast<int>(desktopHeight() - 1 - desktopPoint.y()));
    return windowOfWidget(QApplication::topLevelAt(at));
}

std::string helpWindowTopLine() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* viewer = qobject_cast<QTextBrowser*>(widget);
        if (!viewer || !viewer->isVisible())
            continue;
        QTextCursor top = viewer->cursorForPosition(QPoint(viewer->viewport()->width() / 2, 1));
        return top.block().text().toStdString();
    }
    return std::string();
}

void runEventsFor(int milliseconds) {
    QTest::qWait(milliseconds);
}

} // namespace ITestSupport
