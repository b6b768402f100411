#pragma once

class IFrameWindow;

// A frame's system menu; here the one item the program switches: Close (SC_CLOSE). A disabled
// Close ignores the title bar's close button and the window manager's close.
class ISystemMenu {
public:
    explicit ISystemMenu(IFrameWindow* frame);
    ISystemMenu& enableItem(unsigned long itemId, bool enable = true);
    ISystemMenu& disableItem(unsigned long itemId) { return enableItem(itemId, false); }
    bool isItemEnabled(unsigned long itemId) const;

private:
    IFrameWindow* frame_;
};
