// Menus and accelerators: mnemonic and key text, Alt+letter in both cases, conditional
// cascades, disabled items and check marks.

#include "CommandHandlerBase.h"
#include "IFrameWindow.h"
#include "IMenuBar.h"
#include "IPopUpMenu.h"
#include "IResourceLibrary.h"
#include "ITestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Registers one menu and one accelerator table under the id of the frame under test, then drives
// them with typed keys, clicks and selectItem calls. What gets chosen comes back as command
// events, which the fixture's recorder appends to a list. takeCommands runs the pending events and
// empties that list, so a check sees just the commands sent since the previous one. How an item
// looks is read through menuItemLook, apart from the commands.
constexpr unsigned long frameId = 7400;

using Item = IMenuResourceItem;

// The "~" stands before the mnemonic and the tab parts the label from the key text: "~Connect\tF2"
// shows as "Connect" with mnemonic C and key text F2.
Item item(unsigned long id, const char* text, bool disabled = false) {
    Item result;
    result.kind = Item::item;
    result.id = id;
    result.text = text;
    result.disabled = disabled;
    return result;
}

Item submenu(unsigned long id, const char* text, std::vector<Item> items) {
    Item result;
    result.kind = Item::submenu;
    result.id = id;
    result.text = text;
    result.items = std::move(items);
    return result;
}

// Both resources go in under frameId, the id the frame is built with. The two top-level submenus
// share id 0, so a test cannot reach them by id.
void registerResources() {
    Item separator;
    separator.kind = Item::separator;
    IResourceLibrary::addMenu(
        frameId, {submenu(0, "~Camera",
                          {item(1050, "~Connect\tF2"), separator,
                           submenu(1057, "~Retrieve thumbnail ",
                                   {item(1058, "~Colour\tF5"), item(1059, "~Grayscale\tF6")}),
                           item(1064, "D~elete\tDel", true), item(1065, "~Purge items\tAlt+P")}),
                  submenu(0, "~Help", {item(1055, "~Debug window\tF11")})});
    using Entry = IAcceleratorEntry;
    // Alt+A is entered once for each letter case so that both send 1061. No menu item carries 1061
    // or 1067, so those commands can come from the accelerators alone.
    IResourceLibrary::addAcceleratorTable(
        frameId, {Entry{Entry::virtualKey, IKeyboardEvent::f2, 0, 1050},
                  Entry{Entry::character, 'A', Entry::alt, 1061},
                  Entry{Entry::character, 'a', Entry::alt, 1061},
                  Entry{Entry::virtualKey, IKeyboardEvent::tab, 0, 1067},
                  Entry{Entry::virtualKey, IKeyboardEvent::backTab, 0, 1067}});
}

class Recorder : public CommandHandlerBase {
public:
    std::vector<unsigned long> commands;

protected:
    bool command(ICommandEvent& event) override {
        commands.push_back(event.commandId());
        return true;
    }
};

// The members are built in the order frame, menu bar, recorder and destroyed in reverse. The
// recorder therefore dies before the frame it listens to, and TearDown has to take it off first.
class ClasslibMenu : public ::testing::Test {
protected:
    // Runs once, before the first fixture object is built. SetUp would be too late, as the frame
    // and menu bar members already exist by then.
    static void SetUpTestSuite() { registerResources(); }
    void SetUp() override {
        recorder.handleEventsFor(&frame);
        frame.moveSizeTo(IRectangle(10, 10, 410, 310));
        frame.show();
        frame.setFocus();
        ITestSupport::processEvents();
    }
    void TearDown() override { recorder.stopHandlingEventsFor(&frame); }
    // A chosen command may still be queued, so the events run first. The swap leaves the recorder
    // empty for the next call.
    std::vector<unsigned long> takeCommands() {
        ITestSupport::processEvents();
        std::vector<unsigned long> taken;
        taken.swap(recorder.commands);
        return taken;
    }

    IFrameWindow frame{"menu test", frameId,
                       IFrameWindow::defaultStyle() | IFrameWindow::menuBar |
                           IFrameWindow::accelerator};
    IMenuBar menuBar{&frame};
    Recorder recorder;
};

TEST_F(ClasslibMenu, TextsShowTheMnemonicAndTheKeyText) {
    struct Case {
        unsigned long id;
        const char* text;
        char32_t mnemonic;
        const char* keyText;
    };
    // "D~elete\tDel" has its mnemonic inside the word: text "Delete", mnemonic e, key text "Del".
    // Item 1057 has no tab, so its key text is empty, and its trailing blank stays in the shown
    // text.
    for (const Case& c :
         {Case{1050, "Connect", U'C', "F2"}, Case{1064, "Delete", U'e', "Del"},
          Case{1057, "Retrieve thumbnail ", U'R', ""}, Case{1065, "Purge items", U'P', "Alt+P"}}) {
        ITestSupport::MenuItemLook look = ITestSupport::menuItemLook(menuBar, c.id);
        ASSERT_TRUE(look.exists) << c.id;
        EXPECT_EQ(look.text, c.text) << c.id;
        EXPECT_EQ(look.mnemonic, c.mnemonic) << c.id;
        EXPECT_EQ(look.keyText, c.keyText) << c.id;
    }
    // The text is kept as given, and a new one shows the same way.
    EXPECT_EQ(menuBar.itemText(1064), "D~elete\tDel");
    menuBar.setText(1065, "~Purge items (3)\tAlt+P");
    EXPECT_EQ(ITestSupport::menuItemLook(menuBar, 1065).text, "Purge items (3)");
    EXPECT_EQ(ITestSupport::menuItemLook(menuBar, 1065).keyText, "Alt+P");
    EXPECT_EQ(menuBar.itemText(1065), "~Purge items (3)\tAlt+P");
}

TEST_F(ClasslibMenu, AltWithTheSmallOrTheCapitalLetterAndVirtualKeysSendTheirCommands) {
    ITestSupport::typeKey(frame, IKeyboardEvent::none, U'a', true, false, false);
    ITestSupport::typeKey(frame, IKeyboardEvent::none, U'A', true, false, true);
    ITestSupport::typeKey(frame, IKeyboardEvent::f2, 0, false, false, false);
    ITestSupport::typeKey(frame, IKeyboardEvent::backTab, 0, false, false, true);
    // Not in the table: nothing.
    ITestSupport::typeKey(frame, IKeyboardEvent::none, U'b', true, false, false);
    ITestSupport::typeKey(frame, IKeyboardEvent::none, U'a', false, false, false);
    // Six keys give four commands: Alt with either a sends 1061, F2 sends 1050 and back tab 1067.
    // Alt+B has no entry, and a plain a misses the Alt its entries ask for.
    EXPECT_EQ(takeCommands(), (std::vector<unsigned long>{1061, 1061, 1050, 1067}));
}

TEST_F(ClasslibMenu, AConditionalCascadeSendsItsDefaultItem) {
    // From here on, choosing cascade 1057 sends 1058 instead of opening a choice, while 1059
    // inside it still sends its own id.
    menuBar.setConditionalCascade(1057, 1058);
    menuBar.selectItem(1057);
    EXPECT_EQ(takeCommands(), (std::vector<unsigned long>{1058}));
    ITestSupport::clickMenuItem(menuBar, 1057); // the user clicks the cascade item itself
    EXPECT_EQ(takeCommands(), (std::vector<unsigned long>{1058}));
    ITestSupport::clickMenuItem(menuBar, 1059); // an item inside it
    EXPECT_EQ(takeCommands(), (std::vector<unsigned long>{1059}));
}

TEST_F(ClasslibMenu, ADisabledItemAndACheckMarkShowAndBehave) {
    EXPECT_FALSE(ITestSupport::menuItemLook(menuBar, 1064).enabled);
    EXPECT_FALSE(menuBar.isItemEnabled(1064));
    ITestSupport::clickMenuItem(menuBar, 1064);
    menuBar.selectItem(1064);
    // Empty after both a click and selectItem, so the 1064 seen below can come only from the
    // selectItem that follows enableItem.
    EXPECT_TRUE(takeCommands().empty());
    menuBar.enableItem(1064);
    EXPECT_TRUE(ITestSupport::menuItemLook(menuBar, 1064).enabled);
    menuBar.selectItem(1064);
    EXPECT_EQ(takeCommands(), (std::vector<unsigned long>{1064}));

    EXPECT_FALSE(ITestSupport::menuItemLook(menuBar, 1055).checked);
    menuBar.checkItem(1055);
    EXPECT_TRUE(ITestSupport::menuItemLook(menuBar, 1055).checked);
    // Choosing the item sends its command; only the program moves the check mark.
    ITestSupport::clickMenuItem(menuBar, 1055);
    EXPECT_EQ(takeCommands(), (std::vector<unsigned long>{1055}));
    EXPECT_TRUE(menuBar.isItemChecked(1055));
    menuBar.uncheckItem(1055);
    EXPECT_FALSE(ITestSupport::menuItemLook(menuBar, 1055).checked);
}

TEST_F(ClasslibMenu, APopUpMenuSendsItsItemsToItsOwner) {
    auto* popUp = new IPopUpMenu(&frame, 1066);
    popUp->addText(1052, "~Transfer Image\tF4").addSeparator().addText(1053, "~Options");
    popUp->disableItem(1053);
    // Hands the deletion to the menu's own destruction, which is why it is made with new and not
    // deleted here.
    popUp->setDeleteObjectOnDestroy();
    EXPECT_EQ(ITestSupport::menuItemLook(*popUp, 1052).keyText, "F4");
    popUp->show(IPoint(20, 20));
    ITestSupport::clickMenuItem(*popUp, 1052);
    EXPECT_EQ(takeCommands(), (std::vector<unsigned long>{1052}));
}

} // namespace
