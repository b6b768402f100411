#pragma once

#include "IBase.h"

#include <memory>
#include <string>

class IWindow;

// A menu of items by id. Choosing an item (by the user, by selectItem or through the frame's
// accelerator table) queues a command event with the item's id (source menu) for the menu's
// owner window. A conditional cascade is a submenu item that, chosen itself, runs its default
// item. Texts keep their "~" and "\t" as given: itemText returns what setText/addText got.
class IMenu {
public:
    using Style = IBitFlag;
    static constexpr Style visible{0x80000000};
    static Style libraryDefaultStyle() { return visible; }

    IMenu(const IMenu&) = delete;
    IMenu& operator=(const IMenu&) = delete;
    virtual ~IMenu();

    IMenu& enableItem(unsigned long itemId, IBase::Boolean enable = true);
    IMenu& disableItem(unsigned long itemId) { return enableItem(itemId, false); }
    bool isItemEnabled(unsigned long itemId) const;
    IMenu& checkItem(unsigned long itemId, IBase::Boolean check = true);
    IMenu& uncheckItem(unsigned long itemId) { return checkItem(itemId, false); }
    bool isItemChecked(unsigned long itemId) const;
    IMenu& setText(unsigned long itemId, const std::string& text);
    std::string itemText(unsigned long itemId) const;
    bool containsItem(unsigned long itemId) const;

    IMenu& setConditionalCascade(unsigned long submenuItemId, unsigned long defaultItemId);
    // Chooses the item as the user would (a conditional cascade runs its default item). From
    // any thread.
    IMenu& selectItem(unsigned long itemId);

    // Adds an item at the end of the menu, or of the submenu with the given id.
    IMenu& addText(unsigned long newItemId, const std::string& text,
                   unsigned long intoSubmenuId = 0);
    IMenu& addSeparator(unsigned long intoSubmenuId = 0);

    IWindow* owner() const;

    struct Data;
    Data& data() const { return *data_; }

protected:
    IMenu();

private:
    std::unique_ptr<Data> data_;
};
