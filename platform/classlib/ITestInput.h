#pragma once

// Pointer and key input for the tests, through the window system's own input path (QtTest): the
// platform then does what it does for a user's mouse and keys, such as enter and leave notices,
// focus changes, shortcuts and context menus; and which window that input reaches. Main thread
// only.

#include "IKeyboardEvent.h"
#include "IPoint.h"

#include <functional>
#include <string>

class IWindow;

namespace ITestSupport {

// Moves the pointer over the middle of the window.
void movePointerOnto(const IWindow& window);
// Moves the pointer over the middle of a container row's cell in the given column.
void movePointerOntoContainerCell(const IWindow& container, long rowIndex, long column);
// Switches to a style that fills the item under the pointer in item views with hoverFill
// (0xRRGGBB), as several desktop styles do; and back to the program's own style.
void useHoverStyle(unsigned long hoverFill);
void useOwnStyle();
// A left-button click on the middle of the window.
void clickWithMouse(const IWindow& window);
// A right-button click on the middle of the window; while the context menu that it opens is on
// the screen, whileShown runs; then the menu is closed without a choice. False when no menu
// appeared.
bool openContextMenuWithMouse(const IWindow& window, const std::function<void()>& whileShown);
// A key typed as the window system delivers a user's key (so mnemonics and shortcuts see it),
// at the focus of the window's frame.
void keyClick(IWindow& window, char32_t character, bool alt);
// The same for a function key (F1 to F12) or Esc, without modifiers.
void keyClick(IWindow& window, IKeyboardEvent::VirtualKey virtualKey);
// A key typed as the user types it: the window system hands it to the window that is active now,
// whichever that is, and there to its focus. False when no window is active.
bool keyClickAtActiveWindow(char32_t character, bool alt);
bool keyClickAtActiveWindow(IKeyboardEvent::VirtualKey virtualKey);
// The window that is active now: one of the program's frames, or 0 for none or another window
// (such as the help viewer, which helpWindowIsActive tells).
IWindow* activeFrame();
bool helpWindowIsActive();
// The frame that stands in front at a point of the desktop (bottom-left coordinates), as the
// window system stacks the windows, or 0 for none of the program's frames. Only a window system
// that stacks windows (xcb) can tell; the offscreen platform answers the first window made there.
IWindow* frameInFrontAt(const IPoint& desktopPoint);
// The text of the line at the top of the help viewer's visible area ("" with no viewer shown).
std::string helpWindowTopLine();
// Keeps the main loop running for the time given: for what must not happen within that time.
void runEventsFor(int milliseconds);

} // namespace ITestSupport
