#pragma once

// Menu resource 1000 (the main window's menu bar) and accelerator table 1000, as data. The window
// code builds its menu bar and key table from these; nothing here knows about windows.

#include <vector>

inline constexpr unsigned long mainMenuResourceId = 1000;
inline constexpr unsigned long mainAcceleratorTableId = 1000;

struct MenuItemResource {
    enum class Kind { item, separator, submenu };
    Kind kind = Kind::item;
    unsigned long id = 0; // 0 for separators and for the unnumbered top-level submenus
    const char* text = "";
    bool disabled = false;
    std::vector<MenuItemResource> items; // a submenu's items, in order
};

// The top-level items, in order.
const std::vector<MenuItemResource>& mainMenuResource();

struct AcceleratorResource {
    // A virtual key without modifiers, or a character typed with the Alt key.
    enum class Type { virtualKey, altCharacter };
    enum class VirtualKey { none, f2, f3, f4, f5, f6, f11, f12, del, backtab, tab };
    Type type = Type::virtualKey;
    VirtualKey key = VirtualKey::none;
    char character = 0;
    unsigned long command = 0;
};

// All 22 entries, in order.
const std::vector<AcceleratorResource>& mainAcceleratorTable();
