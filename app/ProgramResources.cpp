/*
 * Translates the program's own resource tables into the class library's types and registers them
 * under their ids. Menu items and accelerator keys go through the two toLibrary overloads;
 * strings, page templates and help tables are handed over without conversion. It all happens in
 * one guarded block, so repeated calls do no further work.
 */
#include "ProgramResources.h"

#include "IKeyboardEvent.h"
#include "IResourceLibrary.h"
#include "IconResource.h"
#include "MenuResources.h"
#include "OptionsResources.h"
#include "StringTable.h"

#include <mutex>

namespace {

// Converts an item together with its children, depth first and in their order; an item without
// children ends the recursion. A new Kind needs a case here, or converted.kind keeps its initial
// value.
IMenuResourceItem toLibrary(const MenuItemResource& item) {
    IMenuResourceItem converted;
    switch (item.kind) {
    case MenuItemResource::Kind::item:
        converted.kind = IMenuResourceItem::item;
        break;
    case MenuItemResource::Kind::separator:
        converted.kind = IMenuResourceItem::separator;
        break;
    case MenuItemResource::Kind::submenu:
        converted.kind = IMenuResourceItem::submenu;
        break;
    }
    converted.id = item.id;
    converted.text = item.text;
    converted.disabled = item.disabled;
    for (const auto& child : item.items)
        converted.items.push_back(toLibrary(child));
    return converted;
}

// A key without a case of its own ends up as none, so a new VirtualKey must be added here too.
unsigned long toLibrary(AcceleratorResource::VirtualKey key) {
    using Key = AcceleratorResource::VirtualKey;
    switch (key) {
    case Key::f2:
        return IKeyboardEvent::f2;
    case Key::f3:
        return IKeyboardEvent::f3;
    case Key::f4:
        return IKeyboardEvent::f4;
    case Key::f5:
        return IKeyboardEvent::f5;
    case Key::f6:
        return IKeyboardEvent::f6;
    case Key::f11:
        return IKeyboardEvent::f11;
    case Key::f12:
        return IKeyboardEvent::f12;
    case Key::del:
        return IKeyboardEvent::deleteKey;
    case Key::backtab:
        return IKeyboardEvent::backTab;
    case Key::tab:
        return IKeyboardEvent::tab;
    case Key::none:
        break;
    }
    return IKeyboardEvent::none;
}

} // namespace

void registerProgramResources() {
    static std::once_flag once;
    // Callers on other threads wait until the first call is done. If the block throws, the flag
    // stays unset and the next call starts again from the menu.
    std::call_once(once, [] {
        std::vector<IMenuResourceItem> menu;
        for (const auto& item : mainMenuResource())
            menu.push_back(toLibrary(item));
        IResourceLibrary::addMenu(mainMenuResourceId, menu);

        std::vector<IAcceleratorEntry> table;
        for (const auto& entry : mainAcceleratorTable()) {
            IAcceleratorEntry converted;
            converted.command = entry.command;
            if (entry.type == AcceleratorResource::Type::virtualKey) {
                converted.kind = IAcceleratorEntry::virtualKey;
                converted.key = toLibrary(entry.key);
            } else {
                converted.kind = IAcceleratorEntry::character;
                // Where char is signed, a character above 127 is negative: without the cast 0xE4
                // would arrive as -28 instead of 228. Character entries get the Alt modifier here;
                // virtual keys keep the default modifiers.
                converted.key = static_cast<unsigned char>(entry.character);
                converted.modifiers = IAcceleratorEntry::alt;
            }
            table.push_back(converted);
        }
        IResourceLibrary::addAcceleratorTable(mainAcceleratorTableId, table);

        for (unsigned long id : stringResourceIds())
            IResourceLibrary::addString(id, stringResource(id));

        for (const IDialogTemplate& page : optionsPageTemplates())
            IDialogTemplates::add(page);
        IHelpWindow::addHelpTable(optionsHelpTableId, optionsHelpTable());
        IHelpWindow::addHelpSubtable(optionsHelpSubtableId, optionsHelpSubtable());

        IconResource icon = iconResource(programIconId);
        // The vector takes its own copy of the icon's bytes, from bytes up to bytes + size.
        IResourceLibrary::addIcon(programIconId,
                                  std::vector<unsigned char>(icon.bytes, icon.bytes + icon.size));
    });
}
