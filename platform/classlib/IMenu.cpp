// Menu bar and pop-up menus on QMenu. The items' commands are queued for the owner window as
// the window system queues a menu's command.

#include "IFrameWindow.h"
#include "IMenuBar.h"
#include "IPopUpMenu.h"
#include "IResourceLibrary.h"
#include "ITestSupport.h"
#include "qt/ControlText.h"
#include "qt/Widgets.h"
#include "qt/WindowData.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>

#include <map>

// Item state shared by the menu's methods, the Qt callbacks and the test helpers, keyed by item
// id. Widgets and actions are held by QPointer because Qt parents can destroy them first; a lookup
// then gives null instead of a dangling pointer.
struct IMenu::Data {
    IWindow* owner = nullptr;
    unsigned long id = 0;
    QPointer<QWidget> root; // the QMenuBar or the pop-up QMenu
    std::map<unsigned long, QPointer<QAction>> actions;
    std::map<unsigned long, QPointer<QMenu>> submenus;
    std::map<unsigned long, std::string> texts;
    std::map<unsigned long, bool> checked;
    std::map<unsigned long, unsigned long> cascades; // submenu item -> default item
    // Qt callbacks keep a copy of this flag beside a raw Data pointer. ~IMenu sets it to false, so
    // a callback that runs later knows not to follow the pointer; the shared count keeps the flag
    // itself in existence.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool deleteOnDestroy = false;
    IMenu* self = nullptr;

    // Without an owner the command is dropped.
    void send(unsigned long itemId) {
        if (owner)
            owner->postEvent(IEvent::command, IEventData(itemId), IEventData(2, 0));
    }
    // The item chosen: a conditional cascade runs its default item.
    void choose(unsigned long itemId) {
        // Resolved one step: with submenu 10 defaulting to 11, choosing 10 sends 11, and a cascade
        // entry for 11 is not looked up in turn.
        auto cascade = cascades.find(itemId);
        if (cascade != cascades.end())
            itemId = cascade->second;
        // The enabled test applies to the resolved item, so a disabled default item blocks the
        // cascade. An id without an action is still sent.
        auto action = actions.find(itemId);
        if (action != actions.end() && action->second && !action->second->isEnabled())
            return;
        send(itemId);
    }
};

namespace {

// A submenu item with a conditional cascade runs its default item when it is clicked itself.
class CascadeMenu : public QMenu {
public:
    CascadeMenu(QWidget* parent, std::shared_ptr<bool> alive, IMenu::Data* menu)
        : QMenu(parent), alive_(std::move(alive)), menu_(menu) {}

protected:
    // QMenu would open the submenu on such a click, so a cascade item is caught before the base
    // class sees the release. Other items, and all items once the IMenu is gone, take the normal
    // QMenu path.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QAction* action = actionAt(event->position().toPoint());
        if (action && action->menu() && *alive_) {
            for (const auto& [itemId, submenu] : menu_->submenus) {
                if (submenu == action->menu() && menu_->cascades.count(itemId)) {
                    if (!action->isEnabled())
                        return;
                    unsigned long chosen = menu_->cascades[itemId];
                    // Closes the chain of open menus from this one outward, since the base handler
                    // is skipped. The walk ends at a parent that is not a QMenu, such as the menu
                    // bar, or at the null parent of a pop-up.
                    for (QWidget* w = this; w;) {
                        auto* open = qobject_cast<QMenu*>(w);
                        if (!open)
                            break;
                        open->hide();
                        w = open->parentWidget();
                    }
                    menu_->choose(chosen);
                    return;
                }
            }
        }
        QMenu::mouseReleaseEvent(event);
    }

public:
    // The menu this widget belongs to while that menu lives, else 0.
    IMenu* menu() const { return *alive_ ? menu_->self : nullptr; }

private:
    std::shared_ptr<bool> alive_;
    IMenu::Data* menu_;
};

// Used for plain items; submenu actions are not connected, so a cascade reaches the owner through
// choose instead.
void connectAction(IMenu::Data* data, QAction* action, unsigned long itemId) {
    std::shared_ptr<bool> alive = data->alive;
    // The check mark is put back before the command goes out: when an unchecked item is clicked Qt
    // has just set it, checked still holds false, and the item stays unchecked until checkItem is
    // called. setChecked does not emit triggered, so this does not recurse.
    QObject::connect(action, &QAction::triggered, [alive, data, action, itemId] {
        if (!*alive)
            return;
        // Qt flips a checkable item itself; the program alone sets check marks.
        if (action->isCheckable())
            action->setChecked(data->checked[itemId]);
        data->send(itemId);
    });
}

// The action's parent is its menu or bar, so Qt frees it with that widget. An item with id 0 is
// displayed but gets no map entry and no connection: it cannot be addressed and sends nothing.
QAction* addItem(IMenu::Data* data, QWidget* into, unsigned long itemId, const std::string& text) {
    auto* action = new QAction(qtMnemonicText(text), into);
    into->addAction(action);
    if (itemId) {
        action->setProperty(menuItemIdProperty, QVariant::fromValue<qulonglong>(itemId));
        data->actions[itemId] = action;
        data->texts[itemId] = text;
        connectAction(data, action, itemId);
    }
    return action;
}

// Adds the items in order and calls itself for each submenu, so nested levels share the same id
// maps. Ids must therefore be unique across the whole menu; a repeated one leaves the maps
// pointing at the later action.
void build(IMenu::Data* data, QWidget* into, const std::vector<IMenuResourceItem>& items) {
    for (const IMenuResourceItem& item : items) {
        switch (item.kind) {
        case IMenuResourceItem::separator:
            if (auto* menu = qobject_cast<QMenu*>(into))
                menu->addSeparator();
            else
                into->addAction(new QAction(into)); // a menu bar has no separators
            break;
        case IMenuResourceItem::item: {
            QAction* action = addItem(data, into, item.id, item.text);
            action->setEnabled(!item.disabled);
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
                data->checked[item.id] = true;
            }
            break;
        }
        case IMenuResourceItem::submenu: {
            // The parent ties the submenu's lifetime to the enclosing widget and is the link that
            // the closing walk in CascadeMenu follows.
            auto* submenu = new CascadeMenu(into, data->alive, data);
            submenu->setTitle(qtMnemonicText(item.text));
            QAction* action = submenu->menuAction();
            into->addAction(action);
            action->setEnabled(!item.disabled);
            if (item.id) {
                action->setProperty(menuItemIdProperty, QVariant::fromValue<qulonglong>(item.id));
                data->actions[item.id] = action;
                data->submenus[item.id] = submenu;
                data->texts[item.id] = item.text;
            }
            build(data, submenu, item.items);
            break;
        }
        }
    }
}

// Null both for an unknown id and for an action that Qt has already destroyed, so callers need one
// test for the two.
QAction* actionOf(const IMenu::Data& data, unsigned long itemId) {
    auto it = data.actions.find(itemId);
    return it == data.actions.end() ? nullptr : it->second.data();
}

} // namespace

IMenu::IMenu() : data_(std::make_unique<Data>()) {
    data_->self = this;
}

// The flag falls before any widget is touched, so signals raised by the teardown itself, such as
// aboutToHide, find it false.
IMenu::~IMenu() {
    *data_->alive = false;
    runOnMainThread([&] {
        // The bar belongs to the frame's QMainWindow and can be filled again by a later IMenuBar.
        // A pop-up's root has no Qt parent, so it is deleted here, and its submenus go with it.
        if (QWidget* root = data_->root.data()) {
            if (qobject_cast<QMenuBar*>(root)) {
                // The frame keeps an empty menu bar.
                root->hide();
                static_cast<QMenuBar*>(root)->clear();
            } else {
                delete root;
            }
        }
    });
}

// The lambda captures by reference, so it has to finish before runOnMainThread returns; the
// methods below rely on the same. An unknown id is ignored.
IMenu& IMenu::enableItem(unsigned long itemId, IBase::Boolean enable) {
    runOnMainThread([&] {
        if (QAction* action = actionOf(*data_, itemId))
            action->setEnabled(enable);
    });
    return *this;
}

bool IMenu::isItemEnabled(unsigned long itemId) const {
    bool result = false;
    runOnMainThread([&] {
        if (QAction* action = actionOf(*data_, itemId))
            result = action->isEnabled();
    });
    return result;
}

IMenu& IMenu::checkItem(unsigned long itemId, IBase::Boolean check) {
    runOnMainThread([&] {
        if (QAction* action = actionOf(*data_, itemId)) {
            // Recorded because the click handler restores the mark from this value. Unchecking
            // leaves the action checkable.
            data_->checked[itemId] = check;
            action->setCheckable(true);
            action->setChecked(check);
        }
    });
    return *this;
}

bool IMenu::isItemChecked(unsigned long itemId) const {
    bool result = false;
    runOnMainThread([&] {
        if (QAction* action = actionOf(*data_, itemId))
            result = action->isCheckable() && action->isChecked();
    });
    return result;
}

IMenu& IMenu::setText(unsigned long itemId, const std::string& text) {
    runOnMainThread([&] {
        if (QAction* action = actionOf(*data_, itemId)) {
            data_->texts[itemId] = text;
            action->setText(qtMnemonicText(text));
        }
    });
    return *this;
}

std::string IMenu::itemText(unsigned long itemId) const {
    std::string result;
    runOnMainThread([&] {
        // Reads the stored string, since the action's text has been converted for Qt.
        auto it = data_->texts.find(itemId);
        if (it != data_->texts.end())
            result = it->second;
    });
    return result;
}

bool IMenu::containsItem(unsigned long itemId) const {
    bool result = false;
    runOnMainThread([&] { result = actionOf(*data_, itemId) != nullptr; });
    return result;
}

IMenu& IMenu::setConditionalCascade(unsigned long submenuItemId, unsigned long defaultItemId) {
    runOnMainThread([&] {
        // An id that names no submenu is ignored. A default item that does not exist yet is still
        // recorded for choose, but Qt then has no default action to highlight.
        if (data_->submenus.count(submenuItemId)) {
            data_->cascades[submenuItemId] = defaultItemId;
            if (QMenu* submenu = data_->submenus[submenuItemId].data())
                submenu->setDefaultAction(actionOf(*data_, defaultItemId));
        }
    });
    return *this;
}

// Goes to choose without triggering the QAction, so no menu opens and no check mark flips.
IMenu& IMenu::selectItem(unsigned long itemId) {
    runOnMainThread([&] { data_->choose(itemId); });
    return *this;
}

IMenu& IMenu::addText(unsigned long newItemId, const std::string& text,
                      unsigned long intoSubmenuId) {
    runOnMainThread([&] {
        QWidget* into = data_->root.data();
        // Id 0 or an id that names no submenu selects the root. The new item then gets the same
        // maps and connection as one built from a resource.
        if (intoSubmenuId && data_->submenus.count(intoSubmenuId))
            into = data_->submenus[intoSubmenuId].data();
        if (into)
            addItem(data_.get(), into, newItemId, text);
    });
    return *this;
}

IMenu& IMenu::addSeparator(unsigned long intoSubmenuId) {
    runOnMainThread([&] {
        QWidget* into = data_->root.data();
        if (intoSubmenuId && data_->submenus.count(intoSubmenuId))
            into = data_->submenus[intoSubmenuId].data();
        if (auto* menu = qobject_cast<QMenu*>(into))
            menu->addSeparator();
    });
    return *this;
}

IWindow* IMenu::owner() const {
    return data_->owner;
}

IMenuBar::IMenuBar(IFrameWindow* frame, const Style& style)
    : IMenuBar(frame ? frame->id() : 0, frame, style) {}

IMenuBar::IMenuBar(unsigned long menuResourceId, IFrameWindow* frame, const Style&) {
    ensureApplication();
    data().owner = frame;
    data().id = menuResourceId;
    // Fetched before the bar is touched, so an exception here leaves the frame's current menu as
    // it was.
    auto items = IResourceLibrary::menu(menuResourceId);
    runOnMainThread([&] {
        // Without a QMainWindow the root stays null and the maps stay empty, so later lookups by
        // id find nothing.
        auto* main = qobject_cast<QMainWindow*>(widgetOf(frame));
        if (!main)
            return;
        QMenuBar* bar = main->menuBar();
        // QMainWindow hands out the same bar each time, so an earlier menu's items are removed
        // first; show undoes the hide done by an earlier menu's destructor.
        bar->clear();
        bar->show();
        data().root = bar;
        build(&data(), bar, items);
    });
}

IMenuBar::~IMenuBar() = default;

IPopUpMenu::IPopUpMenu(IWindow* owner, unsigned long id, const Style&) {
    ensureApplication();
    data().owner = owner;
    data().id = id;
    runOnMainThread([&] {
        // Starts empty, to be filled with addText and addSeparator. The missing parent is also how
        // the test helpers tell a pop-up from a submenu.
        auto* menu = new CascadeMenu(nullptr, data().alive, &data());
        data().root = menu;
        std::shared_ptr<bool> alive = data().alive;
        IMenu::Data* menuData = &data();
        // The flag is tested again in the posted call because the menu may be deleted in between,
        // by its user or by an earlier posted call when it was hidden twice.
        QObject::connect(menu, &QMenu::aboutToHide, [alive, menuData] {
            if (!*alive || !menuData->deleteOnDestroy)
                return;
            // After the chosen item's command has gone out.
            postToMainThread([alive, menuData] {
                if (*alive)
                    delete menuData->self;
            });
        });
    });
}

IPopUpMenu::~IPopUpMenu() = default;

// Opens the menu and returns without waiting for a choice, which arrives later as a command.
IPopUpMenu& IPopUpMenu::show(const IPoint& position) {
    runOnMainThread([&] {
        auto* menu = qobject_cast<QMenu*>(data().root.data());
        if (!menu)
            return;
        QWidget* ownerWidget = widgetOf(data().owner);
        QPoint at(static_cast<int>(position.x()), 0);
        if (ownerWidget) {
            // Positions count y upward from the owner's bottom edge, Qt counts downward from the
            // top. With a height of 200, y 0 becomes 199 and y 199 becomes 0.
            at.setY(ownerWidget->height() - 1 - static_cast<int>(position.y()));
            at = ownerWidget->mapToGlobal(at);
        }
        menu->popup(at);
    });
    return *this;
}

// Read when the menu hides, so it can also be set while the menu is open. The object must come
// from new, as the hide handler deletes it.
IPopUpMenu& IPopUpMenu::setDeleteObjectOnDestroy(bool deleteOnDestroy) {
    data().deleteOnDestroy = deleteOnDestroy;
    return *this;
}

unsigned long IPopUpMenu::id() const {
    return data().id;
}

namespace ITestSupport {

// Like the other helpers here it touches Qt objects directly, so it belongs on the main thread.
MenuItemLook menuItemLook(const IMenu& menu, unsigned long itemId) {
    MenuItemLook look;
    QAction* action = actionOf(menu.data(), itemId);
    if (!action)
        return look;
    look.exists = true;
    QString shown = action->text();
    // The part after the tab is the key text: "Open\tF3" has its tab at 4 and splits into "Open"
    // and "F3".
    int tab = shown.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        look.keyText = shown.mid(tab + 1).toStdString();
        shown = shown.left(tab);
    }
    look.text = drawnText(shown, &look.mnemonic).toStdString();
    look.enabled = action->isEnabled();
    look.checkable = action->isCheckable();
    look.checked = action->isCheckable() && action->isChecked();
    look.isSubmenu = action->menu() != nullptr;
    return look;
}

void clickMenuItem(IMenu& menu, unsigned long itemId) {
    QAction* action = actionOf(menu.data(), itemId);
    if (!action)
        return;
    // The menu that holds the item, opened as the user would open it.
    QWidget* root = menu.data().root.data();
    if (!root)
        return;
    QMenu* holder = nullptr;
    if (auto* rootMenu = qobject_cast<QMenu*>(root);
        rootMenu && rootMenu->actions().contains(action))
        holder = rootMenu;
    // findChildren searches all levels, so items of nested submenus are found too.
    for (QMenu* submenu : root->findChildren<QMenu*>())
        if (!holder && submenu->actions().contains(action))
            holder = submenu;
    if (!holder) {
        action->trigger(); // an item of the bar itself
        return;
    }
    // The item's rectangle is taken after the menu has been shown and laid out, as the click is
    // aimed at its center.
    holder->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    QRect geometry = holder->actionGeometry(action);
    QPointF at = geometry.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, holder->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(holder, &press);
    // The release is what chooses the item, and it runs through CascadeMenu's handler, so
    // conditional cascades are exercised as well.
    QMouseEvent release(QEvent::MouseButtonRelease, at, holder->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(holder, &release);
    // Closes the menu when the release did not, as with a disabled item.
    holder->hide();
}

// Lists the top level alone, in display order, and returns nothing when the widget is gone.
std::vector<MenuEntry> menuEntries(const IMenu& menu) {
    std::vector<MenuEntry> entries;
    QWidget* root = menu.data().root.data();
    if (!root)
        return entries;
    for (QAction* action : root->actions()) {
        MenuEntry entry;
        entry.enabled = action->isEnabled();
        if (!action->isSeparator()) {
            // Reverse lookup from action to id. Separators skip it but still get an entry, so
            // positions match the display.
            for (const auto& [itemId, item] : menu.data().actions)
                if (item == action)
                    entry.id = itemId;
            auto text = menu.data().texts.find(entry.id);
            if (text != menu.data().texts.end())
                entry.text = text->second;
        }
        entries.push_back(entry);
    }
    return entries;
}

IMenu* shownPopUpMenu() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // CascadeMenu declares no Q_OBJECT, so qobject_cast could not tell it from a plain QMenu.
        auto* shown = dynamic_cast<CascadeMenu*>(widget);
        if (shown && shown->isVisible() && !shown->parentWidget())
            return shown->menu();
    }
    return nullptr;
}

void closePopUpMenus() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* shown = dynamic_cast<CascadeMenu*>(widget);
        if (shown && shown->isVisible() && !shown->parentWidget())
            shown->hide();
    }
    // Gives work queued by the hiding, such as a pop-up's deletion of itself, a chance to run
    // before returning.
    QCoreApplication::processEvents();
}

} // namespace ITestSupport
