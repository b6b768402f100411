/*
 * Translates control captions between the program's form, where '~' marks a mnemonic, and Qt's,
 * where '&' marks it and "&&" is a literal ampersand, and settles which control a shared mnemonic
 * triggers. setControlText also keeps the program's text in a widget property, so controlText can
 * give back a tilde that a label without a buddy doesn't show. For a shared key,
 * activateNearestMnemonic gathers the window's matching controls in focus-chain order, ranks them
 * by closeness to the focus in the widget tree and triggers the winner.
 */
#include "qt/ControlText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QTabBar>
#include <QVariant>

#include <vector>

namespace {

constexpr const char* programTextProperty = "zotraProgramText";

// A tilde at the very end marks no character: "~Save" has a mnemonic, "Save~" has none.
bool hasMnemonic(const std::string& text) {
    auto marker = text.find('~');
    return marker != std::string::npos && marker + 1 < text.size();
}

// The control after the label in its page's order that can take the focus.
QWidget* controlAfter(QLabel* label) {
    QWidget* parent = label->parentWidget();
    if (!parent)
        return nullptr;
    bool after = false;
    // children() holds only widgets that exist by now, so a label given its text before its
    // control is created finds nothing here until its text is set again.
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (widget == label) {
            after = true;
            continue;
        }
        // Further labels, group boxes and controls that refuse the focus are passed over, and the
        // search goes on behind them.
        if (after && !qobject_cast<QLabel*>(widget) && !qobject_cast<QGroupBox*>(widget) &&
            widget->focusPolicy() != Qt::NoFocus)
            return widget;
    }
    return nullptr;
}

// A control answering a mnemonic; tab is the tab of a tab bar that carries it.
struct MnemonicTarget {
    QWidget* widget;
    // Stays -1 for everything but a tab bar; activate reads it only there.
    int tab = -1;
};

// The controls of the window that answer the key, in the order of its focus chain. Qt offers
// a shortcut only to visible, enabled widgets, and so does this.
std::vector<MnemonicTarget> mnemonicTargets(QWidget* top, const QKeySequence& key) {
    std::vector<MnemonicTarget> targets;
    // The focus chain is a ring, so the walk ends on coming back to the window.
    for (QWidget* widget = top->nextInFocusChain(); widget && widget != top;
         widget = widget->nextInFocusChain()) {
        if (!top->isAncestorOf(widget) || !widget->isVisible() || !widget->isEnabled())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->shortcut() == key)
                targets.push_back({widget});
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            if (QKeySequence::mnemonic(group->title()) == key)
                targets.push_back({widget});
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->buddy() && QKeySequence::mnemonic(label->text()) == key)
                targets.push_back({widget});
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            // Each matching tab becomes a target of its own, so one tab bar can be listed several
            // times.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabEnabled(i) && tabs->isTabVisible(i) &&
                    QKeySequence::mnemonic(tabs->tabText(i)) == key)
                    targets.push_back({widget, i});
        }
    }
    return targets;
}

// How deep below the window the nearest ancestor that the widget shares with the focus lies.
int sharedDepth(QWidget* widget, QWidget* focus, QWidget* top) {
    // With window > page > group holding the focus, another control in that group shares the group
    // and gets 2, one directly on the page gets 1, and one elsewhere climbs to the window and gets
    // 0. The focus widget is compared separately because isAncestorOf is false for a widget and
    // itself.
    QWidget* shared = widget;
    while (shared && shared != top && !shared->isAncestorOf(focus) && shared != focus)
        shared = shared->parentWidget();
    int depth = 0;
    for (QWidget* w = shared; w && w != top; w = w->parentWidget())
        ++depth;
    return depth;
}

// What Qt does for a mnemonic that only this control carries.
void activate(const MnemonicTarget& target) {
    QWidget* widget = target.widget;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (!button->isDown()) // still showing an earlier press
            button->animateClick();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        QWidget* buddy = label->buddy();
        // A button that refuses the focus is still clicked below.
        if (buddy->focusPolicy() != Qt::NoFocus)
            buddy->setFocus(Qt::ShortcutFocusReason);
        if (auto* button = qobject_cast<QAbstractButton*>(buddy))
            button->animateClick();
        else
            label->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        // The first control inside it; the class library's group boxes hold none.
        for (QWidget* w = group->nextInFocusChain(); w && w != group; w = w->nextInFocusChain())
            if (group->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
                w->isVisibleTo(group)) {
                w->setFocus(Qt::ShortcutFocusReason);
                return;
            }
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        tabs->setCurrentIndex(target.tab);
    }
}

} // namespace

// "~Cut & Paste" becomes "&Cut && Paste": a literal ampersand is doubled so that Qt doesn't take
// it for a marker.
QString qtMnemonicText(const std::string& text) {
    QString result;
    for (QChar c : QString::fromStdString(text)) {
        if (c == QLatin1Char('&'))
            result += QStringLiteral("&&");
        else if (c == QLatin1Char('~'))
            result += QLatin1Char('&');
        else
            result += c;
    }
    return result;
}

std::string programMnemonicText(const QString& text) {
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The pair has to be tested before the single ampersand, or "&&" would come back as two
        // tildes instead of one '&'.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            result += QLatin1Char('&');
            ++i;
        } else if (text[i] == QLatin1Char('&')) {
            result += QLatin1Char('~');
        } else {
            result += text[i];
        }
    }
    return result.toStdString();
}

// Strips the markers and reports the first marked character, in the case it is written in, or 0 if
// there is none: "&Cut && Paste" gives "Cut & Paste" and 'C'. The pointer may be null. An
// ampersand at the very end is kept as text.
QString drawnText(const QString& text, char32_t* mnemonic) {
    if (mnemonic)
        *mnemonic = 0;
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            if (mnemonic && text[i] != QLatin1Char('&') && *mnemonic == 0)
                *mnemonic = text[i].unicode();
        }
        plain += text[i];
    }
    return plain;
}

void setControlText(QWidget* widget, const std::string& text) {
    widget->setProperty(programTextProperty, QString::fromStdString(text));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(qtMnemonicText(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(qtMnemonicText(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        QWidget* buddy = hasMnemonic(text) ? controlAfter(label) : nullptr;
        // Set even when null, which drops the buddy of an earlier text. QLabel treats '&' as a
        // marker only while it has a buddy, so without one the text is shown with its tildes
        // removed and its ampersands undoubled.
        label->setBuddy(buddy);
        if (buddy)
            label->setText(qtMnemonicText(text));
        else
            label->setText(QString::fromStdString(text).remove(QLatin1Char('~')));
    }
}

bool controlText(const QWidget* widget, std::string& text) {
    // What the program gave, where the shown text cannot say it all (a label with no control
    // to lead to).
    QVariant given = widget->property(programTextProperty);
    // The stored text counts only while it still matches what is shown: "~Name" is returned for a
    // label showing "Name", but if the label's text was since changed directly, the shown text
    // wins.
    if (auto* label = qobject_cast<const QLabel*>(widget);
        label && !label->buddy() && given.isValid() &&
        given.toString().remove(QLatin1Char('~')) == label->text()) {
        text = given.toString().toStdString();
        return true;
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = programMnemonicText(button->text());
    else if (auto* group = qobject_cast<const QGroupBox*>(widget))
        text = programMnemonicText(group->title());
    else if (auto* label = qobject_cast<const QLabel*>(widget))
        text = label->buddy() ? programMnemonicText(label->text()) : label->text().toStdString();
    else
        return false;
    return true;
}

// False means the receiver is not among the controls found here, and nothing has been activated.
// Otherwise the nearest control acts, whichever of them received the shortcut.
bool activateNearestMnemonic(QWidget* receiver, const QKeySequence& key) {
    QWidget* top = receiver->window();
    std::vector<MnemonicTarget> targets = mnemonicTargets(top, key);
    bool known = false;
    for (const MnemonicTarget& target : targets)
        known = known || target.widget == receiver;
    // Past this point the list holds at least the receiver, so nearest cannot stay null: the
    // lowest depth, 0, already beats the starting -1.
    if (!known)
        return false;
    // With no focus widget the window stands in for it; every depth is then 0 and the first target
    // in the chain wins.
    QWidget* focus = top->focusWidget() ? top->focusWidget() : top;
    const MnemonicTarget* nearest = nullptr;
    int nearestDepth = -1;
    for (const MnemonicTarget& target : targets) {
        // The first in the focus chain among equally near ones.
        int depth = sharedDepth(target.widget, focus, top);
        if (depth > nearestDepth) {
            nearest = &target;
            nearestDepth = depth;
        }
    }
    activate(*nearest);
    return true;
}
