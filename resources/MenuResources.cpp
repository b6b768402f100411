/*
 * Builds the menu bar and the key table as constant data. Small helpers make the nested menu
 * items, and the accelerator entries carry the items' own numbers as commands, so F2 and the
 * Connect item both stand for 1050. Both tables are created on the first call and then handed out
 * by reference, so callers share one copy.
 */
#include "MenuResources.h"

namespace {

using Kind = MenuItemResource::Kind;

MenuItemResource item(unsigned long id, const char* text) {
    return {Kind::item, id, text, true, {}};
}

MenuItemResource separator() {
    return {Kind::separator, 0, "", false, {}};
}

MenuItemResource submenu(unsigned long id, const char* text, bool disabled,
                         std::vector<MenuItemResource> items) {
    return {Kind::submenu, id, text, disabled, std::move(items)};
}

} // namespace

// The three top-level submenus are enabled; everything below them starts disabled until the
// start-up thread has set the states that apply.
const std::vector<MenuItemResource>& mainMenuResource() {
    // The text after \t in a label merely displays a key; the key itself comes from
    // mainAcceleratorTable, so moving Connect off F2 means changing both places. The "~" stands
    // before the mnemonic letter.
    static const std::vector<MenuItemResource> menu{
        submenu(0, "~Camera", false,
                {
                    item(1050, "~Connect\tF2"),
                    item(1051, "~Disconnect\tF3"),
                    separator(),
                    submenu(1057, "~Retrieve thumbnail ", true,
                            {item(1058, "~Colour\tF5"), item(1059, "~Grayscale\tF6")}),
                    item(1052, "~Transfer\tF4"),
                    submenu(1060, "~Select", true,
                            {item(1061, "~All\tAlt+A"), item(1062, "~None\tAlt+N"),
                             item(1063, "~Toggle\tAlt+T")}),
                    item(1064, "D~elete\tDel"),
                    separator(),
                    item(1065, "~Purge items\tAlt+P"),
                }),
        submenu(0, "~Settings", false,
                {item(1053, "~Options\tAlt+O"), item(1054, "Sa~ve options\tAlt+V")}),
        submenu(0, "~Help", false, {item(1055, "~Debug window\tF11"), item(1056, "~About\tF12")}),
    };
    return menu;
}

const std::vector<AcceleratorResource>& mainAcceleratorTable() {
    using Type = AcceleratorResource::Type;
    using Key = AcceleratorResource::VirtualKey;
    // An entry uses either the virtual key or the character; the other one is left at Key::none or
    // 0.
    auto key = [](Key k, unsigned long command) {
        return AcceleratorResource{Type::virtualKey, k, 0, command};
    };
    auto alt = [](char c, unsigned long command) {
        return AcceleratorResource{Type::altCharacter, Key::none, c, command};
    };
    // Letters appear in both cases because an entry holds a single character: 'A' and 'a' both
    // give 1061. Tab and backtab share 1067, a command that has no item in the menu above.
    static const std::vector<AcceleratorResource> table{
        key(Key::f2, 1050),      key(Key::f3, 1051),  key(Key::f4, 1052),  key(Key::f5, 1058),
        key(Key::f6, 1059),      key(Key::f11, 1055), key(Key::f12, 1056), key(Key::del, 1064),
        key(Key::backtab, 1067), key(Key::tab, 1067), alt('A', 1061),      alt('a', 1061),
        alt('N', 1062),          alt('n', 1062),      alt('T', 1063),      alt('t', 1063),
        alt('P', 1065),          alt('p', 1065),      alt('O', 1053),      alt('o', 1053),
        alt('V', 1054),          alt('v', 1054),
    };
    return table;
}
