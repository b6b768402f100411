#pragma once

#include <string>
#include <vector>

// The program's resources, registered by the application at start: menu tables, accelerator
// tables and string tables, each under its resource id. In menu texts "~" marks the mnemonic
// letter and "\t" separates the key text shown at the item's right.
struct IMenuResourceItem {
    enum Kind { item, submenu, separator };
    Kind kind = item;
    unsigned long id = 0; // 0 for a separator or a submenu without an id
    std::string text;
    bool disabled = false;
    bool checked = false;
    std::vector<IMenuResourceItem> items; // a submenu's items
};

struct IAcceleratorEntry {
    enum Kind { character, virtualKey };
    static constexpr unsigned long alt = 1;
    static constexpr unsigned long ctrl = 2;
    static constexpr unsigned long shift = 4;

    Kind kind = character;
    // A character (case matters: give capital and small letter as two entries) or an
    // IKeyboardEvent::VirtualKey.
    unsigned long key = 0;
    unsigned long modifiers = 0;
    unsigned long command = 0;
};

class IResourceLibrary {
public:
    static void addMenu(unsigned long id, const std::vector<IMenuResourceItem>& items);
    static void addAcceleratorTable(unsigned long id, const std::vector<IAcceleratorEntry>& table);
    static void addString(unsigned long id, const std::string& text);
    // An icon as the bytes of an image file (PNG).
    static void addIcon(unsigned long id, const std::vector<unsigned char>& imageBytes);

    // Empty when nothing is registered under the id.
    static std::vector<IMenuResourceItem> menu(unsigned long id);
    static std::vector<IAcceleratorEntry> acceleratorTable(unsigned long id);
    static std::string loadString(unsigned long id);
    static std::vector<unsigned char> icon(unsigned long id);
};
