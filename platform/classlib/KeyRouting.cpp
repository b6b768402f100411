// Keys reach the system as on the original platform: the frame's accelerator table first, then
// the key handlers of the focus window and of the windows above it. A mnemonic that several
// controls share goes to the one nearest the focus.

#include "ICommandEvent.h"
#include "IKeyboardEvent.h"
#include "qt/ControlText.h"
#include "qt/Widgets.h"
#include "qt/WindowData.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QVariant>

namespace {

IKeyboardEvent::VirtualKey virtualKeyOf(int key) {
    switch (key) {
    case Qt::Key_Escape:
        return IKeyboardEvent::esc;
    case Qt::Key_Tab:
        return IKeyboardEvent::tab;
    case Qt::Key_Backtab:
        return IKeyboardEvent::backTab;
    case Qt::Key_Return:
        return IKeyboardEvent::newLine;
    case Qt::Key_Enter:
        return IKeyboardEvent::enter;
    case Qt::Key_Backspace:
        return IKeyboardEvent::backSpace;
    case Qt::Key_Space:
        return IKeyboardEvent::space;
    case Qt::Key_Insert:
        return IKeyboardEvent::insert;
    case Qt::Key_Delete:
        return IKeyboardEvent::deleteKey;
    case Qt::Key_Home:
        return IKeyboardEvent::home;
    case Qt::Key_End:
        return IKeyboardEvent::end;
    case Qt::Key_PageUp:
        return IKeyboardEvent::pageUp;
    case Qt::Key_PageDown:
        return IKeyboardEvent::pageDown;
    case Qt::Key_Up:
        return IKeyboardEvent::up;
    case Qt::Key_Down:
        return IKeyboardEvent::down;
    case Qt::Key_Left:
        return IKeyboardEvent::left;
    case Qt::Key_Right:
        return IKeyboardEvent::right;
    case Qt::Key_Shift:
        return IKeyboardEvent::shift;
    case Qt::Key_Control:
        return IKeyboardEvent::ctrl;
    case Qt::Key_Alt:
        return IKeyboardEvent::alt;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<IKeyboardEvent::VirtualKey>(IKeyboardEvent::f1 + (key - Qt::Key_F1));
    return IKeyboardEvent::none;
}

char32_t characterOf(const QKeyEvent* event) {
    QString text = event->text();
    if (!text.isEmpty()) {
        char32_t c = text.toUcs4().value(0);
        if (c >= 0x20 && c != 0x7F)
            return c;
    }
    // With Alt held some platforms give no text: the letter's case comes from Shift.
    int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        bool shift = event->modifiers() & Qt::ShiftModifier;
        return static_cast<char32_t>((shift ? 'A' : 'a') + (key - Qt::Key_A));
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<char32_t>('0' + (key - Qt::Key_0));
    return 0;
}

const IAcceleratorEntry* matchAccelerator(const std::vector<IAcceleratorEntry>& table,
                                          const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool alt = mods & Qt::AltModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const IKeyboardEvent::VirtualKey vk = virtualKeyOf(event->key());
    const char32_t character = characterOf(event);
    for (const IAcceleratorEntry& entry : table) {
        const bool wantAlt = entry.modifiers & IAcceleratorEntry::alt;
        const bool wantCtrl = entry.modifiers & IAcceleratorEntry::ctrl;
        const bool wantShift = entry.modifiers & IAcceleratorEntry::shift;
        if (wantAlt != alt || wantCtrl != ctrl)
            continue;
        if (entry.kind == IAcceleratorEntry::virtualKey) {
            // Shift+Tab arrives as Backtab, Shift already spent on it.
            if (vk != IKeyboardEvent::none && entry.key == static_cast<unsigned long>(vk) &&
                (vk == IKeyboardEvent::backTab || wantShift == shift))
                return &entry;
        } else if (vk == IKeyboardEvent::none && character != 0 && entry.key == character) {
            // A character entry names the case itself.
            return &entry;
        }
    }
    return nullptr;
}

// As the window system does it: a key whose command is a disabled item of the frame's menu bar
// is not translated, so a key never runs a command that its menu item refuses.
bool disabledMenuBarItem(QWidget* top, unsigned long command) {
    auto* main = qobject_cast<QMainWindow*>(top);
    QWidget* bar = main ? main->menuWidget() : nullptr;
    if (!bar)
        return false;
    for (QAction* action : bar->findChildren<QAction*>()) {
        QVariant id = action->property(menuItemIdProperty);
        if (id.isValid() && id.toULongLong() == command)
            return !action->isEnabled();
    }
    return false;
}

class KeyRouter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Shortcut) {
            auto* shortcut = static_cast<QShortcutEvent*>(event);
            auto* widget = qobject_cast<QWidget*>(watched);
            return shortcut->isAmbiguous() && widget &&
                   activateNearestMnemonic(widget, shortcut->key());
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        // Qt offers an unhandled key to each parent in turn, through this filter each time;
        // ours is offered once, at the widget it was sent to.
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (event == last_.event && keyEvent->timestamp() == last_.timestamp &&
            type == last_.type && keyEvent->key() == last_.key)
            return false;
        last_ = {event, keyEvent->timestamp(), type, keyEvent->key()};
        IWindow* frame = windowOfWidget(widget->window());
        if (frame && type != QEvent::KeyRelease) {
            const IAcceleratorEntry* entry = matchAccelerator(frame->data().accelerators, keyEvent);
            if (entry && !disabledMenuBarItem(widget->window(), entry->command)) {
                if (type == QEvent::ShortcutOverride) {
                    event->accept(); // ours, not a menu mnemonic's
                    return true;
                }
                frame->postEvent(IEvent::command, IEventData(entry->command), IEventData(3, 0));
                return true;
            }
        }
        if (type == QEvent::ShortcutOverride)
            return false;
        if (keyEvent->isAutoRepeat() && type == QEvent::KeyRelease)
            return false;
        const Qt::KeyboardModifiers mods = keyEvent->modifiers();
        for (IWindow* window = windowAtOrAbove(widget); window;) {
            IKeyboardEvent key(window, virtualKeyOf(keyEvent->key()), characterOf(keyEvent),
                               type == QEvent::KeyRelease, mods & Qt::AltModifier,
                               mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
            auto token = window->data().token;
            if (window->dispatch(key))
                return true;
            if (!token->window)
                return true; // the handler closed its window
            QWidget* own = widgetOf(window);
            window = own ? windowAtOrAbove(own->parentWidget()) : nullptr;
        }
        return false;
    }

private:
    struct Seen {
        const QEvent* event = nullptr;
        quint64 timestamp = 0;
        QEvent::Type type = QEvent::None;
        int key = 0;
    } last_;
};

} // namespace

void installKeyRouting() {
    static KeyRouter* router = nullptr;
    if (router)
        return;
    router = new KeyRouter;
    qApp->installEventFilter(router);
}
