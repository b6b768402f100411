#include "qt/ControlText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>

namespace {

constexpr const char* programTextProperty = "zotraProgramText";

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
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (widget == label) {
            after = true;
            continue;
        }
        if (after && !qobject_cast<QLabel*>(widget) && !qobject_cast<QGroupBox*>(widget) &&
            widget->focusPolicy() != Qt::NoFocus)
            return widget;
    }
    return nullptr;
}

} // namespace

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
