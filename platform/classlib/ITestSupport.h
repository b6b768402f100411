#pragma once

// Helpers for the tests: they let a test drive and look at windows without Qt headers.
// Main thread only, unless noted.

#include "IKeyboardEvent.h"
#include "IPoint.h"
#include "IRectangle.h"
#include "ISize.h"

#include <functional>
#include <string>
#include <vector>

class IWindow;
class IMenu;

namespace ITestSupport {

// Pixels as 0xAARRGGBB, row by row from the top, as the window shows them now.
struct Pixels {
    long width = 0;
    long height = 0;
    std::vector<unsigned long> argb;
    // A pixel by bottom-left coordinates.
    unsigned long at(long x, long y) const { return argb[(height - 1 - y) * width + x]; }
};
Pixels grabWindow(const IWindow& window);
// The container's data area (the window its draw events paint into).
Pixels grabContainerData(const IWindow& container);

// Called on the main thread with the control and its text each time a text control takes a
// text there (texts that other threads give a read-only entry field are not reported). Any
// thread may set or clear the hook; clearing waits for a call in progress. One hook at a time;
// an empty function removes it.
using TextHook = std::function<void(const IWindow& control, const std::string& text)>;
void setTextHook(TextHook hook);

// What an entry field shows on the screen now (its text may be newer); "" for other windows.
std::string shownText(const IWindow& field);

// Runs the main loop's pending events, then keeps running it until the predicate holds or
// the limit of passes is reached; returns the predicate's last value.
bool processEventsUntil(const std::function<bool()>& done, int maxPasses = 100000);
void processEvents();

// A key typed at the window's focus widget (or the window), as the user would.
void typeKey(IWindow& window, IKeyboardEvent::VirtualKey virtualKey, char32_t character, bool alt,
             bool ctrl, bool shift);

// What a menu item shows: the text without "~", the mnemonic letter, the key text after "\t".
struct MenuItemLook {
    bool exists = false;
    std::string text;
    char32_t mnemonic = 0;
    std::string keyText;
    bool enabled = false;
    bool checkable = false;
    bool checked = false;
    bool isSubmenu = false;
};
MenuItemLook menuItemLook(const IMenu& menu, unsigned long itemId);
// Clicks the item in its menu as the user would (for a submenu item: the item itself).
void clickMenuItem(IMenu& menu, unsigned long itemId);
// A menu's own entries in order: each item's id, its text as given and its enabled state; a
// separator has id 0 and an empty text.
struct MenuEntry {
    unsigned long id = 0;
    std::string text;
    bool enabled = false;
    bool operator==(const MenuEntry&) const = default;
};
std::vector<MenuEntry> menuEntries(const IMenu& menu);
// The pop-up menu on the screen now, or 0.
IMenu* shownPopUpMenu();
// Closes the pop-up menus on the screen without choosing anything.
void closePopUpMenus();

// Makes the frame's window state minimized, maximized or normal as a window manager would.
void setWindowState(IWindow& frame, bool minimized, bool maximized);

// Asks the container for its pop-up menu at a point of its data area (bottom-left).
void requestContainerMenu(IWindow& container, const IPoint& position);
// Clicks a record's row as the user would.
void clickContainerRow(IWindow& container, long rowIndex);

// The message box on the screen now, if any: its title, text and whether it blocks the other
// windows; answerMessageBox presses the button of that answer (ok, cancel, yes, no...).
struct OpenMessageBox {
    bool open = false;
    std::string title;
    std::string text;
    bool blocksOtherWindows = false;
    // What it asks the window manager for: a dialog's frame whose decorations it names itself
    // (rather than leaving them to the window manager), with or without the buttons that
    // minimize and maximize a window.
    bool dialog = false;
    bool decorationsNamed = false;
    bool minimizeButton = false;
    bool maximizeButton = false;
};
OpenMessageBox openMessageBox();
bool answerMessageBox(int response);
// A box runs its own loop inside whatever loop shows it: this watches for the next box from
// within, hands it to inspect and then answers it.
void answerNextMessageBox(int response, std::function<void(const OpenMessageBox&)> inspect);

// Every visible control of the window that shows a text, as the user sees it: the text drawn
// (mnemonic markers taken out), whether a "~" is among it, and whether the whole of it is drawn
// (not cut by the control or a parent, not elided, not covered by a sibling control, not
// reaching across the frame of its group box). Menu bar items, tabs, headings, the cells
// of the visible rows of a container or list, button, label, group box and field texts.
struct ShownText {
    std::string where; // kind and text, for a failure message
    std::string text;
    bool showsTilde = false;
    bool whole = false;
};
std::vector<ShownText> shownTexts(const IWindow& window);
// The same for the message box on the screen now (none: empty).
std::vector<ShownText> shownTextsOfMessageBox();
// The help viewer's window on the screen now, if any.
std::vector<ShownText> shownTextsOfHelpWindow();
// Writes what the window (or the message box, the help viewer on the screen) shows now as a
// PNG file; false when there is nothing to grab or the file cannot be written.
bool savePng(const IWindow& window, const std::string& path);
bool saveMessageBoxPng(const std::string& path);
bool saveHelpWindowPng(const std::string& path);
// The window's size on the screen, with the frame's own decorations left out.
ISize shownSize(const IWindow& window);

// A container's column widths in pixels, in column order, and whether its view has a
// horizontal scroll bar to show what is wider than the window.
std::vector<long> containerColumnWidths(const IWindow& container);
bool containerScrollsHorizontally(const IWindow& container);

// The decorations a frame asks the window manager for, and whether task bars list it.
struct FrameLook {
    bool titleBar = false;
    bool systemMenu = false;
    bool minimizeButton = false;
    bool maximizeButton = false;
    bool listed = false;
};
FrameLook frameLook(const IWindow& frame);

// The window that has the input focus within the frame (the one it gets back when the frame is
// active again), or 0.
IWindow* focusWindowIn(const IWindow& frame);

} // namespace ITestSupport
