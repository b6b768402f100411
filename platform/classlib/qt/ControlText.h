#pragma once

// The one place where the program's texts meet Qt's: the program marks a mnemonic with "~"
// ("~OK"), Qt with "&", where a literal "&" is written "&&". Every text that reaches the screen
// through a control, a tab or a menu passes here, however and whenever it is set.

#include <QString>

#include <string>

class QKeySequence;
class QWidget;

// "~OK" -> "&OK", "A & B" -> "A && B".
QString qtMnemonicText(const std::string& text);
// The way back: "&OK" -> "~OK", "A && B" -> "A & B".
std::string programMnemonicText(const QString& text);

// What Qt draws for a text with "&" markers ("&OK" -> "OK", "A && B" -> "A & B"); the first
// mnemonic letter goes to *mnemonic when asked for (0 when there is none).
QString drawnText(const QString& text, char32_t* mnemonic = nullptr);

// Gives a button, check box, radio button, group box or static text the program's text. A
// static text with a mnemonic hands the focus to the control that follows it, as the window
// system's static texts do; one without shows "&" as it is.
void setControlText(QWidget* widget, const std::string& text);
// The program's text of such a widget, "~" and all; false for other widgets.
bool controlText(const QWidget* widget, std::string& text);

// For a mnemonic that several controls of a window share (Qt calls it ambiguous and only moves
// the focus among them): activates the one nearest the focus, as the window system lets the
// dialog holding the focus match its own controls before its owner's, the way an unshared
// mnemonic is activated. False, leaving it to Qt, when the receiver is none of the controls
// that carry a mnemonic.
bool activateNearestMnemonic(QWidget* receiver, const QKeySequence& key);
