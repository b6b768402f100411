// The options notebook under the offscreen platform: its pages and initial values, the rules
// that tie its controls together, OK and Cancel, the help file and the older systems' look.

#include "AppTestSupport.h"
#include "Camera.h"
#include "CameraThread.h"
#include "ICommandEvent.h"
#include "IMessageBox.h"
#include "ISystemMenu.h"
#include "ITestInput.h"
#include "ITestSupport.h"
#include "MainWindow.h"
#include "OptionsWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

class OptionsNotebook : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("ZOTRA_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "ZOTRA_SOURCE_DIR names the source tree";
        if (withHelpFile)
            std::filesystem::copy_file(std::filesystem::path(source) / "resources" / "zotra.hlp",
                                       "zotra.hlp");
        IMessageBox::setTestHook([this](const IMessageBox::Shown& box) {
            boxes.push_back(box);
            return IMessageBox::ok;
        });
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    }
    void TearDown() override {
        if (window) {
            delete window->optionsWindow;
            window->optionsWindow = nullptr;
            ITestSupport::processEvents();
            window.reset();
        }
        IMessageBox::clearTestHook();
    }
    OptionsWindow& open() {
        ICommandEvent event(IEvent(window.get(), IEvent::command, 1053ul, 0ul));
        window->command(event);
        return *window->optionsWindow;
    }
    void pressButton(unsigned long id) {
        window->optionsWindow->postEvent(IEvent::command, id, 0ul);
        ITestSupport::processEvents();
    }

    // Read once in SetUp, so a derived fixture has to change it in its constructor; a change in
    // the test body comes too late.
    bool withHelpFile = true;
    AppWorkingDirectory directory;
    std::vector<IMessageBox::Shown> boxes;
    std::unique_ptr<MainWindow> window;
};

// The record is filled before the notebook opens, and each number must come out as its list text:
// timeout 20 as "20 seconds", RTS mode 3 as "toggle", extended buffer 2 as "disable buffers". The
// camera and the directory are not set here, so they show the values the program starts with.
TEST_F(OptionsNotebook, PagesTabsAndInitialValues) {
    ConnectionSettings& s = window->settings;
    s.comPort = 9;
    s.timeout = 20;
    s.pauseBetweenCommands = 0;
    s.baudRate = 115200;
    s.controlModeRTS = 3;
    s.extendedBuffer = 2;
    s.scriptAfterTransfer = 1;
    s.scriptAfterTransferName = "";
    OptionsWindow& options = open();

    EXPECT_EQ(options.title(), "ZOTRA for OS/2 - Options");
    EXPECT_TRUE(options.isVisible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(options.helpButton.isEnabled());
    EXPECT_FALSE(ISystemMenu(&options).isItemEnabled(SC_CLOSE));
    const char* tabs[] = {"Connection", "Camera",      "Serial Line",
                          "Transfer",   "Preferences", "Scripts"};
    ASSERT_EQ(options.notebook.pageCount(), 6u);
    for (unsigned long i = 0; i < 6; ++i)
        EXPECT_EQ(options.notebook.tabText(i), tabs[i]);
    EXPECT_EQ(options.okButton.text(), "~OK");

    EXPECT_EQ(options.cameraList.text(), "Kodak DC210");
    EXPECT_EQ(options.comPortList.text(), "COM9");
    EXPECT_EQ(options.timeoutList.text(), "20 seconds");
    EXPECT_EQ(options.pauseList.text(), "0 seconds");
    EXPECT_EQ(options.speedList.text(), "115200");
    EXPECT_EQ(options.rtsList.text(), "toggle");
    EXPECT_EQ(options.buffersList.text(), "disable buffers");
    EXPECT_EQ(options.directoryField.text(), ".\\");
    EXPECT_FALSE(options.advancedComPortBox.isSelected());
    EXPECT_TRUE(options.scriptAfterTransferBox.isSelected());
    // A ticked script box gives its command field a white background even when the stored command
    // is empty.
    EXPECT_EQ(options.scriptAfterTransferField.backgroundColor(), IColor(255, 255, 255));
    EXPECT_EQ(options.scriptAfterTransferField.text(), "");
    EXPECT_FALSE(options.scriptAfterDeleteBox.isSelected());

    // Opening again only brings the same window forward.
    EXPECT_EQ(&open(), &options);
}

// The stored x values are in reverse order, 840 before 40. The window must still take the smaller
// one as its left edge and the larger as its right, giving a rectangle 800 wide and 600 high.
TEST_F(OptionsNotebook, AStoredRectangleIsPlacedBetweenItsCorners) {
    window->profile.setDefaultApplicationName("Options Window");
    window->profile.addOrReplaceElementWithKey("x1", 840l);
    window->profile.addOrReplaceElementWithKey("y1", 100l);
    window->profile.addOrReplaceElementWithKey("x2", 40l);
    window->profile.addOrReplaceElementWithKey("y2", 700l);
    OptionsWindow& options = open();
    EXPECT_EQ(options.rect(), IRectangle(40, 100, 840, 700));
}

// One row per camera: whether each option box is enabled once that camera is chosen. The LCD box
// has no column because it stays disabled for each camera in the table.
struct CameraCase {
    const char* name;
    bool ignoreCard, convert, alternate, keep, thumbnail, thumbnail4, thumbnail24, deleteAfter;
};

TEST_F(OptionsNotebook, TheCameraTypeDecidesWhichOptionsApply) {
    const CameraCase cases[] = {
        {"Kodak DC25", true, false, false, false, true, false, true, false},
        {"Kodak DC120", true, true, false, false, false, false, false, false},
        {"Kodak DC210", false, false, false, false, true, true, true, true},
        {"Sierra SD640", false, false, true, true, true, false, true, true},
        {"Agfa ePhoto", false, false, true, true, true, false, true, true},
    };
    window->settings.autoDownloadThumbnails = 1;
    OptionsWindow& options = open();
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long index = 0;
        // The entry is looked up by its text, so the table does not depend on the order of the
        // list. The name has to match a list entry exactly, since a match is what ends the search.
        while (options.cameraList.itemText(index) != c.name)
            ++index;
        // The main thumbnail box is ticked again before each choice. With it unticked the 4-bit
        // and 24-bit boxes are disabled whatever the camera, and the row would test the wrong
        // rule.
        options.thumbnailBox.select();
        options.cameraList.select(index);
        EXPECT_EQ(options.ignoreMemoryCardBox.isEnabled(), c.ignoreCard);
        EXPECT_EQ(options.convertKdcBox.isEnabled(), c.convert);
        EXPECT_EQ(options.alternateStartupBox.isEnabled(), c.alternate);
        EXPECT_EQ(options.keepThumbnailsBox.isEnabled(), c.keep);
        EXPECT_FALSE(options.lcdDisplayBox.isEnabled());
        EXPECT_EQ(options.thumbnailBox.isEnabled(), c.thumbnail);
        EXPECT_EQ(options.thumbnail4BitBox.isEnabled(), c.thumbnail4);
        EXPECT_EQ(options.thumbnail24BitBox.isEnabled(), c.thumbnail24);
        EXPECT_EQ(options.deleteAfterTransferBox.isEnabled(), c.deleteAfter);
    }
}

// Reset, and also choosing a camera, put the line controls back to their defaults. Opening the
// notebook selects a camera too but must keep the stored values, or a user's line settings would
// be lost merely by looking at them.
TEST_F(OptionsNotebook, SerialLineIsResetByEverySelectionButNotByOpening) {
    ConnectionSettings& s = window->settings;
    s.controlModeDTR = 2;
    s.controlModeRTS = 3;
    s.enableCTS = 1;
    s.receiveFlowControl = 1;
    OptionsWindow& options = open();
    EXPECT_EQ(options.dtrList.text(), "handshake");
    EXPECT_TRUE(options.ctsBox.isSelected());

    options.resetButton.click();
    ITestSupport::processEvents();
    EXPECT_EQ(options.dtrList.text(), "enable");
    EXPECT_EQ(options.rtsList.text(), "enable");
    EXPECT_FALSE(options.ctsBox.isSelected());
    EXPECT_FALSE(options.receiveFlowBox.isSelected());
    // Reset touches only the controls. The record still holds mode 2, because nothing is copied
    // into it before OK.
    EXPECT_EQ(s.controlModeDTR, 2);

    options.dtrList.spinTo(0);
    options.dsrBox.select();
    // Selecting the camera that is already selected is enough to reset the page; the choice does
    // not have to change.
    options.cameraList.select(options.cameraList.selection());
    EXPECT_EQ(options.dtrList.text(), "enable");
    EXPECT_FALSE(options.dsrBox.isSelected());
    EXPECT_EQ(s.enableCTS, 1);
}

// The main box and its two colour boxes depend on each other. Unticking 4-bit leaves the main box
// on because 24-bit is still ticked; unticking 24-bit as well turns the main box off and disables
// both. Ticking the main box again enables and ticks the two, so it is never on with nothing to
// download.
TEST_F(OptionsNotebook, ThumbnailBoxesStayConsistent) {
    OptionsWindow& options = open(); // Kodak DC210, all three boxes checked
    ASSERT_TRUE(options.thumbnailBox.isSelected());
    options.thumbnail4BitBox.click();
    EXPECT_FALSE(options.thumbnail4BitBox.isSelected());
    EXPECT_TRUE(options.thumbnailBox.isSelected());
    EXPECT_TRUE(options.thumbnail24BitBox.isEnabled());
    options.thumbnail24BitBox.click();
    EXPECT_FALSE(options.thumbnailBox.isSelected());
    EXPECT_FALSE(options.thumbnail4BitBox.isEnabled());
    EXPECT_FALSE(options.thumbnail24BitBox.isEnabled());
    options.thumbnailBox.click();
    EXPECT_TRUE(options.thumbnail4BitBox.isEnabled() && options.thumbnail4BitBox.isSelected());
    EXPECT_TRUE(options.thumbnail24BitBox.isEnabled() && options.thumbnail24BitBox.isSelected());

    // Quill family: checking the thumbnail box checks the 24-bit box.
    options.cameraList.select(olympus);
    options.thumbnailBox.click(); // off
    // The 24-bit box is cleared while the main box is off, so that finding it ticked afterwards
    // proves the last click did it and not a leftover state.
    options.thumbnail24BitBox.deselect();
    options.thumbnailBox.click(); // on
    EXPECT_TRUE(options.thumbnail24BitBox.isSelected());
    EXPECT_FALSE(options.thumbnail4BitBox.isEnabled());
}

TEST_F(OptionsNotebook, AdvancedComPortSwitchesBetweenListAndDeviceName) {
    window->settings.advancedComPortName = "/dev/ttyUSB0";
    OptionsWindow& options = open();
    // Visibility depends on the page being in front, so the connection page is turned up before
    // the list and the field are compared.
    options.notebook.turnToPage(0);
    ITestSupport::processEvents();
    EXPECT_TRUE(options.comPortList.isVisible());
    EXPECT_FALSE(options.deviceNameField.isVisible());
    options.advancedComPortBox.click();
    EXPECT_TRUE(options.advancedComPortBox.isSelected());
    EXPECT_FALSE(options.comPortList.isVisible());
    EXPECT_TRUE(options.deviceNameField.isVisible());
    // The device name comes from the record although the advanced box was off when the notebook
    // opened, so switching over shows the stored name rather than an empty field.
    EXPECT_EQ(options.deviceNameField.text(), "/dev/ttyUSB0");
    options.advancedComPortBox.click();
    EXPECT_FALSE(options.advancedComPortBox.isSelected());
    EXPECT_TRUE(options.comPortList.isVisible());
}

// Ticking the box turns its field white and moves the focus there, ready for typing. Unticking
// gives the field the window's background but keeps the command, so it can be switched on again
// without retyping.
TEST_F(OptionsNotebook, AScriptBoxMarksItsCommandField) {
    OptionsWindow& options = open();
    options.notebook.turnToPage(5);
    options.scriptAfterDeleteField.setText("rm %s");
    options.scriptAfterDeleteBox.click();
    EXPECT_TRUE(options.scriptAfterDeleteBox.isSelected());
    EXPECT_EQ(options.scriptAfterDeleteField.backgroundColor(), IColor(255, 255, 255));
    EXPECT_TRUE(options.scriptAfterDeleteField.hasFocus());
    options.scriptAfterDeleteBox.click();
    EXPECT_FALSE(options.scriptAfterDeleteBox.isSelected());
    EXPECT_EQ(options.scriptAfterDeleteField.backgroundColor(), options.backgroundColor());
    EXPECT_EQ(options.scriptAfterDeleteField.text(), "rm %s");
}

TEST_F(OptionsNotebook, DirectoryIsCompletedAndChecked) {
    std::filesystem::create_directory("images");
    appWriteFile("afile", "x");
    OptionsWindow& options = open();
    // The event is built by hand and passed straight to the handler, so completion can be tried
    // many times without moving the real focus.
    IControlEvent lost(&options.directoryField, IControlEvent::focusLost);
    struct Case {
        const char* typed;
        const char* completed;
        bool warning;
    };
    // Completion adds a backslash unless the text already ends in one, and a forward slash does
    // not count: "images/" becomes "images/\". Empty text becomes ".\", the current directory. The
    // warning is separate: "afile" is completed like the others but warned about, because it
    // exists without being a directory.
    const Case cases[] = {
        {"", ".\\", false},   {"images", "images\\", false},  {"images/", "images/\\", false},
        {"C:", "C:\\", true}, {"missing", "missing\\", true}, {"afile", "afile\\", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        options.directoryField.setText(c.typed);
        options.focusLost(lost);
        EXPECT_EQ(options.directoryField.text(), c.completed);
        options.notebook.turnToPage(3);
        ITestSupport::processEvents();
        EXPECT_EQ(options.pathWarning.isVisible(), c.warning);
    }
    // No focus event is sent here, so the text stays as set. The warning follows it at once: an
    // empty field is warned about until it is completed to ".\", and "images/" is accepted without
    // its backslash.
    options.directoryField.setText("");
    options.notebook.turnToPage(3);
    EXPECT_TRUE(options.pathWarning.isVisible());
    options.directoryField.setText("images/");
    EXPECT_FALSE(options.pathWarning.isVisible());
}

// One control of the notebook set to a value that the record does not hold yet, and the field
// of the record that OK fills from it, as text.
struct ControlCase {
    // Used only to name the record field in a failure message.
    const char* field;
    std::function<void(OptionsWindow&)> change;
    std::function<std::string(const ConnectionSettings&)> read;
    // Kept as text so that numbers, flags and strings can share one table and one comparison.
    std::string expected;
};

template <typename Member>
std::function<std::string(const ConnectionSettings&)> reads(Member ConnectionSettings::*member) {
    return [member](const ConnectionSettings& s) {
        if constexpr (std::is_same_v<Member, SettingText>)
            return (s.*member).text();
        else
            return std::to_string((s.*member).load());
    };
}

ControlCase checks(const char* field, ICheckBox OptionsWindow::*box,
                   std::atomic<std::int32_t> ConnectionSettings::*member, bool checked) {
    return {field,
            [box, checked](OptionsWindow& o) { checked ? (o.*box).select() : (o.*box).deselect(); },
            reads(member), checked ? "1" : "0"};
}

ControlCase types(const char* field, IEntryField OptionsWindow::*entry,
                  SettingText ConnectionSettings::*member, const std::string& text) {
    return {field, [entry, text](OptionsWindow& o) { (o.*entry).setText(text); }, reads(member),
            text};
}

// The index is a position counted from zero, not the stored value. Position 6 of the port list is
// COM7 and stores 7, whereas the pause list starts at 0 seconds, so position 12 stores 12.
template <typename Member>
ControlCase spins(const char* field, ITextSpinButton OptionsWindow::*list,
                  Member ConnectionSettings::*member, unsigned long index, const char* expected) {
    return {field, [list, index](OptionsWindow& o) { (o.*list).spinTo(index); }, reads(member),
            expected};
}

// In the order OK copies them; the camera type first, since choosing one resets the Serial
// Line page.
std::vector<ControlCase> everyControl() {
    using O = OptionsWindow;
    using S = ConnectionSettings;
    // Order matters beyond the Serial Line page. Unticking both colour boxes also unticks the main
    // thumbnail box, which agrees with the value wanted for it, so these three cases do not undo
    // each other.
    return {
        {"cameraType", [](O& o) { o.cameraList.select(olympus); }, reads(&S::cameraType), "5"},
        checks("advancedComPort", &O::advancedComPortBox, &S::advancedComPort, true),
        spins("comPort", &O::comPortList, &S::comPort, 6, "7"),
        types("advancedComPortName", &O::deviceNameField, &S::advancedComPortName, "/dev/ttyUSB3"),
        spins("baudRate", &O::speedList, &S::baudRate, 3, "57600"),
        {"extendedBuffer", [](O& o) { o.buffersList.select(1); }, reads(&S::extendedBuffer), "1"},
        spins("timeout", &O::timeoutList, &S::timeout, 6, "7"),
        spins("pauseBetweenCommands", &O::pauseList, &S::pauseBetweenCommands, 12, "12"),
        checks("ignoreMemoryCard", &O::ignoreMemoryCardBox, &S::ignoreMemoryCard, true),
        checks("convertKdcToJpg", &O::convertKdcBox, &S::convertKdcToJpg, false),
        checks("alternateStartup", &O::alternateStartupBox, &S::alternateStartup, true),
        checks("keepThumbnails", &O::keepThumbnailsBox, &S::keepThumbnails, false),
        checks("enableLcdDisplay", &O::lcdDisplayBox, &S::enableLcdDisplay, true),
        spins("controlModeDTR", &O::dtrList, &S::controlModeDTR, 2, "2"),
        spins("controlModeRTS", &O::rtsList, &S::controlModeRTS, 2, "2"),
        checks("enableCTS", &O::ctsBox, &S::enableCTS, true),
        checks("enableDSR", &O::dsrBox, &S::enableDSR, true),
        checks("enableDCD", &O::dcdBox, &S::enableDCD, true),
        checks("inputDSR", &O::inputDsrBox, &S::inputDSR, true),
        checks("transmitFlowControl", &O::transmitFlowBox, &S::transmitFlowControl, true),
        checks("receiveFlowControl", &O::receiveFlowBox, &S::receiveFlowControl, true),
        types("directory", &O::directoryField, &S::directory, "images\\"),
        checks("deleteFailedTransfers", &O::deleteFailedBox, &S::deleteFailedTransfers, false),
        checks("automaticallyConnect", &O::autoConnectBox, &S::automaticallyConnect, true),
        checks("autoDownloadThumbnails", &O::thumbnailBox, &S::autoDownloadThumbnails, false),
        checks("autoDownload4BitThumbnails", &O::thumbnail4BitBox, &S::autoDownload4BitThumbnails,
               false),
        checks("autoDownload24BitThumbnails", &O::thumbnail24BitBox,
               &S::autoDownload24BitThumbnails, false),
        checks("autoTransferImages", &O::autoTransferBox, &S::autoTransferImages, true),
        checks("overwriteDuplicates", &O::overwriteBox, &S::overwriteDuplicates, false),
        checks("deleteAfterTransfer", &O::deleteAfterTransferBox, &S::deleteAfterTransfer, false),
        checks("scriptAfterConnecting", &O::scriptAfterConnectingBox, &S::scriptAfterConnecting,
               true),
        types("scriptAfterConnectingName", &O::scriptAfterConnectingField,
              &S::scriptAfterConnectingName, "connected %d"),
        checks("scriptAfterTransfer", &O::scriptAfterTransferBox, &S::scriptAfterTransfer, true),
        types("scriptAfterTransferName", &O::scriptAfterTransferField, &S::scriptAfterTransferName,
              "copy %s e:\\"),
        checks("scriptAfterDelete", &O::scriptAfterDeleteBox, &S::scriptAfterDelete, true),
        types("scriptAfterDeleteName", &O::scriptAfterDeleteField, &S::scriptAfterDeleteName,
              "deleted %s"),
        checks("scriptNoMoreImages", &O::scriptNoMoreImagesBox, &S::scriptNoMoreImages, true),
        types("scriptNoMoreImagesName", &O::scriptNoMoreImagesField, &S::scriptNoMoreImagesName,
              " empty"),
        checks("scriptDisconnect", &O::scriptDisconnectBox, &S::scriptDisconnect, true),
        types("scriptDisconnectName", &O::scriptDisconnectField, &S::scriptDisconnectName,
              "gone.cmd"),
    };
}

TEST_F(OptionsNotebook, OkCopiesEveryControlIntoTheRecordStoresThePositionAndReports) {
    const auto controls = everyControl();
    ASSERT_EQ(controls.size(), 40u);
    ConnectionSettings& s = window->settings;
    OptionsWindow& options = open();
    for (const ControlCase& c : controls) {
        c.change(options);
        // Each control holds something the record does not, so a field OK skips would show.
        EXPECT_NE(c.read(s), c.expected) << c.field;
    }
    IRectangle where = options.rect();
    pressButton(1262);

    for (const ControlCase& c : controls)
        EXPECT_EQ(c.read(s), c.expected) << c.field;
    for (const auto& available : s.comPortAvailable)
        EXPECT_EQ(available, 1);
    EXPECT_EQ(window->statusLine.text(), "Options accepted.");
    EXPECT_EQ(window->optionsWindow, nullptr);
    window->profile.setDefaultApplicationName("Options Window");
    EXPECT_EQ(window->profile.integerWithKey("x1"), where.left());
    EXPECT_EQ(window->profile.integerWithKey("y1"), where.bottom());
    EXPECT_EQ(window->profile.integerWithKey("x2"), where.right());
    EXPECT_EQ(window->profile.integerWithKey("y2"), where.top());
}

// Both ways of writing the root must count as an existing directory. A missing path that ends in a
// slash must still be warned about, so the trailing separator cannot be what makes a path pass.
TEST_F(OptionsNotebook, TheRootDirectoryExists) {
    OptionsWindow& options = open();
    options.notebook.turnToPage(3);
    for (const char* root : {"/", "\\"}) {
        options.directoryField.setText(root);
        ITestSupport::processEvents();
        EXPECT_FALSE(options.pathWarning.isVisible()) << root;
    }
    options.directoryField.setText("/no-such-directory-here/");
    EXPECT_TRUE(options.pathWarning.isVisible());
}

TEST_F(OptionsNotebook, StoredTextsLongerThanTheFieldsAreShownAndKeptWhole) {
    ConnectionSettings& s = window->settings;
    const std::string directory =
        "/home/someone/Pictures/Camera imports/" + std::string(90, 'd') + "/2026/";
    const std::string command =
        "/usr/local/bin/after-transfer --copy \"%s\" --to " + std::string(120, 'c') + " --quiet";
    // Makes sure the sample really exceeds 80 characters; it comes to 134. A shorter path would
    // pass even if the field cut its text.
    ASSERT_GT(directory.size(), 80u);
    s.directory = directory;
    s.scriptAfterTransfer = 1;
    s.scriptAfterTransferName = command;
    // Longer than any field would let the user type.
    const std::string longest = command + " " + std::string(5000, 'x');
    s.scriptDisconnectName = longest;
    OptionsWindow& options = open();
    EXPECT_EQ(options.directoryField.text(), directory);
    EXPECT_EQ(options.scriptAfterTransferField.text(), command);
    EXPECT_EQ(options.scriptDisconnectField.text(), longest);
    // A Linux path is not held to 80 characters when it is typed either.
    for (IEntryField* field : {&options.directoryField, &options.scriptAfterConnectingField,
                               &options.scriptAfterTransferField, &options.scriptAfterDeleteField,
                               &options.scriptNoMoreImagesField, &options.scriptDisconnectField})
        EXPECT_GE(field->limit(), 4095u) << field->id();

    // Nothing is edited before OK, so the record must get back exactly what it held. A field that
    // shortened its text would damage stored commands without the user touching them.
    pressButton(1262);
    EXPECT_EQ(s.directory, directory);
    EXPECT_EQ(s.scriptAfterTransferName, command);
    EXPECT_EQ(s.scriptDisconnectName, longest);
}

TEST_F(OptionsNotebook, AFlyOverTextDoesNotAppearOnceThePointerHasMovedOn) {
    OptionsWindow& options = open();
    // Resting on a button: its text appears.
    ITestSupport::movePointerOnto(options.okButton);
    // Waits up to a second for the text, because it appears after a delay and not as soon as the
    // pointer arrives.
    ASSERT_TRUE(
        ITestSupport::processEventsUntil([&] { return options.flyOverText.isVisible(); }, 1000));
    EXPECT_EQ(options.flyOverText.text(), "click to accept current settings");
    // The container belongs to the main window, so the pointer leaves the notebook altogether and
    // the text must go at once.
    ITestSupport::movePointerOnto(window->container);
    EXPECT_FALSE(options.flyOverText.isVisible());

    // Passing over it on the way elsewhere: nothing appears, neither now nor later.
    ITestSupport::movePointerOnto(options.cancelButton);
    ITestSupport::movePointerOnto(window->container);
    // Waits longer than the second allowed above for a text to appear, so one still pending from
    // the Cancel button would show up in this time.
    ITestSupport::runEventsFor(1200);
    EXPECT_FALSE(options.flyOverText.isVisible());
}

// Opening the field's own menu must not count as leaving it, or the text would change under the
// user while the menu is up. Real mouse input is used here because the focus changes themselves
// are being tested.
TEST_F(OptionsNotebook, TheDirectoryIsCompletedWhenItsFieldLosesTheFocusNotWhenItsMenuOpens) {
    std::filesystem::create_directory("images");
    OptionsWindow& options = open();
    options.notebook.turnToPage(3);
    ITestSupport::processEvents();
    options.directoryField.setText("images");
    ITestSupport::clickWithMouse(options.directoryField);
    ASSERT_TRUE(options.directoryField.hasFocus());

    std::string whileMenuShown;
    // The text is read from inside the callback, while the menu is open; reading it only
    // afterwards would miss a change made and undone in between.
    ASSERT_TRUE(ITestSupport::openContextMenuWithMouse(
        options.directoryField, [&] { whileMenuShown = options.directoryField.text(); }));
    EXPECT_EQ(whileMenuShown, "images");
    EXPECT_EQ(options.directoryField.text(), "images");

    // A click on another control does take the focus away, and only now is the backslash added.
    ITestSupport::clickWithMouse(options.deleteFailedBox);
    EXPECT_FALSE(options.directoryField.hasFocus());
    EXPECT_EQ(options.directoryField.text(), "images\\");
}

TEST_F(OptionsNotebook, OkReadsTheListTextsByTheirRules) {
    OptionsWindow& options = open();
    CameraThread* before = window->cameraThread;
    options.timeoutList.spinTo(0);
    options.buffersList.select(2);
    options.rtsList.spinTo(3);
    options.comPortList.spinTo(8);
    options.pauseList.spinTo(30);
    options.speedList.spinTo(5);
    pressButton(1262);

    ConnectionSettings& s = window->settings;
    // The camera type was not changed, so OK must leave the running camera thread alone.
    EXPECT_EQ(window->cameraThread, before);
    // Positions turn into values by each list's own rule: timeout position 0 is 1 second, port
    // position 8 is 9, pause position 30 is 30, and speed position 5 is 230400.
    EXPECT_EQ(s.timeout, 1);
    EXPECT_EQ(s.extendedBuffer, 2);
    EXPECT_EQ(s.controlModeRTS, 3);
    EXPECT_EQ(s.comPort, 9);
    EXPECT_EQ(s.pauseBetweenCommands, 30);
    EXPECT_EQ(s.baudRate, 230400u);
}

TEST_F(OptionsNotebook, OkWithAnotherTypeReplacesTheCameraThreadWhileDisconnected) {
    OptionsWindow& options = open();
    ASSERT_TRUE(appWaitUntil([&] { return window->cameraThread->camera.load() != nullptr; }));
    options.cameraList.select(sierraSD640);
    pressButton(1262);
    EXPECT_EQ(window->settings.cameraType, sierraSD640);
    ASSERT_NE(window->cameraThread, nullptr);
    // The old camera object closes; the new thread makes one of its own.
    EXPECT_TRUE(appWaitForLogLine("-> destructing camera object window"));
    EXPECT_TRUE(appWaitUntil([&] { return window->cameraThread->camera.load() != nullptr; }));
    EXPECT_TRUE(boxes.empty());
}

// The threads of this process that carry the main thread's name: the ones the program starts
// (Qt names its own).
std::size_t programThreads() {
    auto name = [](const std::filesystem::path& task) {
        std::string text;
        std::getline(std::ifstream(task / "comm"), text);
        return text;
    };
    const std::string main = name("/proc/self");
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        count += name(task.path()) == main ? 1 : 0;
    return count;
}

// The camera threads use the main window until their camera objects have closed, the replaced
// ones too, and the start-up thread until it is done: none is left once the window has gone.
TEST_F(OptionsNotebook, DeletingTheMainWindowEndsEveryThreadItStarted) {
    window.reset();
    const std::size_t before = programThreads();
    window = std::make_unique<MainWindow>();
    ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    for (std::uint16_t type : {std::uint16_t(olympus), std::uint16_t(kodakDC25)}) {
        open().cameraList.select(type);
        pressButton(1262);
        ASSERT_EQ(window->settings.cameraType, type);
    }
    ASSERT_GT(programThreads(), before);
    window.reset();
    EXPECT_EQ(programThreads(), before);
}

TEST_F(OptionsNotebook, OkWithAnotherTypeWhileConnectedKeepsTheTypeAndStoresTheRest) {
    ASSERT_TRUE(appWaitUntil([&] { return window->cameraThread->camera.load() != nullptr; }));
    Camera* camera = window->cameraThread->camera.load();
    camera->connected = true;
    OptionsWindow& options = open();
    CameraThread* before = window->cameraThread;
    options.cameraList.select(kodakDC25);
    options.overwriteBox.deselect();
    pressButton(1262);
    camera->connected = false;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The camera type will not be changed since a connection has already been "
              "established!");
    EXPECT_EQ(boxes[0].title, "ZOTRA for OS/2 - Options");
    EXPECT_EQ(window->cameraThread, before);
    EXPECT_EQ(window->settings.cameraType, kodakDC210);
    EXPECT_EQ(window->settings.overwriteDuplicates, 0);
    EXPECT_EQ(window->statusLine.text(), "Options accepted.");
}

// Cancel must leave the record as it was and must not store the window position either, so no
// entry for the notebook appears in the profile.
TEST_F(OptionsNotebook, CancelKeepsNothing) {
    OptionsWindow& options = open();
    options.cameraList.select(kodakDC25);
    options.overwriteBox.deselect();
    pressButton(1263);
    EXPECT_EQ(window->optionsWindow, nullptr);
    EXPECT_EQ(window->settings.cameraType, kodakDC210);
    EXPECT_EQ(window->settings.overwriteDuplicates, 1);
    EXPECT_FALSE(window->profile.containsApplication("Options Window"));
}

// "after ~connecting to the camera" and "~Cancel" share their letter: the page holding the focus
// answers Alt+C first, the frame's buttons only when the focus is among them.
TEST_F(OptionsNotebook, AltCTogglesTheConnectingScriptInThePageAndCancelsAtTheButtons) {
    // Starts the box unticked, so that one toggle by Alt+C can be seen, and so that the record can
    // show at the end whether Cancel dropped it.
    window->settings.scriptAfterConnecting = 0;
    OptionsWindow& options = open();
    options.notebook.turnToPage(5);
    // The focus is put on another control of the same page. This makes the page the first to be
    // offered the key without the target box already holding the focus.
    options.scriptAfterTransferField.setFocus();
    ITestSupport::processEvents();
    ASSERT_EQ(ITestSupport::focusWindowIn(options), &options.scriptAfterTransferField);
    ASSERT_FALSE(options.scriptAfterConnectingBox.isSelected());

    ITestSupport::keyClick(options, 'c', true);
    ITestSupport::runEventsFor(200);
    ASSERT_EQ(window->optionsWindow, &options) << "Alt+C in the page does not cancel";
    EXPECT_TRUE(options.scriptAfterConnectingBox.isSelected());
    // Checked, the box hands the focus on to its command field.
    EXPECT_EQ(ITestSupport::focusWindowIn(options), &options.scriptAfterConnectingField);

    // Same key, but with the focus among the frame's buttons, so now it is Cancel that answers.
    options.okButton.setFocus();
    ITestSupport::processEvents();
    ITestSupport::keyClick(options, 'c', true);
    ITestSupport::processEventsUntil([&] { return window->optionsWindow == nullptr; }, 300);
    EXPECT_EQ(window->optionsWindow, nullptr) << "Alt+C at OK presses Cancel";
    // The box was ticked when Cancel closed the window, yet the record still holds 0.
    EXPECT_EQ(window->settings.scriptAfterConnecting, 0);
    EXPECT_FALSE(window->profile.containsApplication("Options Window"));
}

// Runs without the help file. The flag is cleared in the constructor because the test framework
// calls SetUp right after it, and that is where the file would be copied.
class OptionsWithoutHelp : public OptionsNotebook {
protected:
    OptionsWithoutHelp() { withHelpFile = false; }
};

TEST_F(OptionsWithoutHelp, AMissingHelpFileIsReportedOnceAndDisablesHelp) {
    OptionsWindow& options = open();
    // The list has been collecting since before the main window was made, so one entry means
    // start-up reported nothing and opening the notebook reported the file just once.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The help file ZOTRA.HLP could not be opened!  Help will be disabled.");
    EXPECT_EQ(boxes[0].title, "ZOTRA for OS/2 - Options");
    EXPECT_TRUE(boxes[0].style.contains(IMessageBox::warningIcon));
    EXPECT_FALSE(options.helpButton.isEnabled());
    // Only help is lost; the rest of the notebook stays usable.
    EXPECT_TRUE(options.cameraList.isEnabled());
}

TEST_F(OptionsNotebook, TheHelpButtonShowsThePanelOfTheFocusControl) {
    OptionsWindow& options = open();
    options.notebook.turnToPage(2);
    options.ctsBox.setFocus();
    options.helpButton.click();
    EXPECT_EQ(options.helpWindow.shownPanel(), 1300u);
    // An id may have a panel of its own, as 1241 does; for id 1 the answer is the general panel
    // 1200.
    EXPECT_EQ(options.helpWindow.panelFor(1241), 1241u);
    EXPECT_EQ(options.helpWindow.panelFor(1), 1200u);
}

// As on the desktop the program came from: F1 anywhere in a frame with online help asks for
// the panel of the focus control, as the Help button does.
TEST_F(OptionsNotebook, F1ShowsThePanelOfTheFocusControl) {
    OptionsWindow& options = open();
    options.notebook.turnToPage(0);
    options.cameraList.setFocus();
    ITestSupport::processEvents();
    ITestSupport::keyClick(options.cameraList, IKeyboardEvent::f1);
    ITestSupport::processEvents();
    EXPECT_TRUE(options.helpWindow.isShown());
    EXPECT_EQ(options.helpWindow.shownPanel(), 1211u);

    // Back in the notebook, as the user would click it, while the viewer stays open.
    options.setFocus();
    options.notebook.turnToPage(2);
    options.ctsBox.setFocus();
    ITestSupport::processEvents();
    ITestSupport::keyClick(options.ctsBox, IKeyboardEvent::f1);
    ITestSupport::processEvents();
    // The viewer that is already open moves from panel 1211 to 1300, so each F1 looks up the focus
    // control afresh.
    EXPECT_EQ(options.helpWindow.shownPanel(), 1300u);
}

// The keys here go where the window system sends a user's keys: to the active window. Esc
// closes the viewer.
TEST_F(OptionsNotebook, TheHelpViewerTakesTheFocusAndGivesItBackToTheNotebook) {
    constexpr int passes = 300;
    auto active = [&](IWindow* frame) {
        return ITestSupport::processEventsUntil(
            [&] { return ITestSupport::activeFrame() == frame; }, passes);
    };
    auto helpActive = [&] {
        return ITestSupport::processEventsUntil([] { return ITestSupport::helpWindowIsActive(); },
                                                passes);
    };
    OptionsWindow& options = open();
    options.okButton.setFocus();
    ASSERT_TRUE(active(&options));

    ASSERT_TRUE(ITestSupport::keyClickAtActiveWindow(IKeyboardEvent::f1));
    EXPECT_TRUE(helpActive());
    EXPECT_EQ(options.helpWindow.shownPanel(), 1262u);
    ASSERT_TRUE(ITestSupport::keyClickAtActiveWindow(IKeyboardEvent::esc));
    EXPECT_TRUE(active(&options)) << "closing the viewer gives the focus back to the notebook";
    EXPECT_FALSE(options.helpWindow.isShown());
    EXPECT_EQ(ITestSupport::focusWindowIn(options), &options.okButton);

    // Help comes up again; asked once more while it is open behind the notebook, the viewer
    // comes to the front.
    ASSERT_TRUE(ITestSupport::keyClickAtActiveWindow(IKeyboardEvent::f1));
    ASSERT_TRUE(helpActive());
    options.setFocus();
    options.notebook.turnToPage(2);
    options.ctsBox.setFocus();
    ASSERT_TRUE(active(&options));
    ASSERT_TRUE(ITestSupport::keyClickAtActiveWindow(IKeyboardEvent::f1));
    EXPECT_TRUE(helpActive()) << "F1 with the viewer open left it behind the notebook";
    EXPECT_EQ(options.helpWindow.shownPanel(), 1300u);

    ASSERT_TRUE(ITestSupport::keyClickAtActiveWindow(IKeyboardEvent::esc));
    ASSERT_TRUE(active(&options));
    options.okButton.setFocus();
    ITestSupport::processEvents();
    ASSERT_TRUE(ITestSupport::keyClickAtActiveWindow('c', true));
    EXPECT_TRUE(
        ITestSupport::processEventsUntil([&] { return window->optionsWindow == nullptr; }, passes))
        << "Alt+C reached the notebook's Cancel";
}

TEST_F(OptionsNotebook, TheRequestedPanelStandsFromItsHeadingAtTheTopOfTheViewer) {
    struct Case {
        unsigned long page;
        IWindow& (*control)(OptionsWindow&);
        const char* heading;
    };
    const Case cases[] = {
        {0, [](OptionsWindow& o) -> IWindow& { return o.cameraList; }, "Camera type"},
        {3, [](OptionsWindow& o) -> IWindow& { return o.directoryField; },
         "Image transfer directory"},
        {5, [](OptionsWindow& o) -> IWindow& { return o.scriptDisconnectField; },
         "Command after disconnecting"},
        {2, [](OptionsWindow& o) -> IWindow& { return o.ctsBox; }, "Serial line settings"},
    };
    OptionsWindow& options = open();
    for (const Case& c : cases) {
        options.setFocus();
        options.notebook.turnToPage(c.page);
        c.control(options).setFocus();
        ASSERT_TRUE(ITestSupport::processEventsUntil(
            [&] { return ITestSupport::activeFrame() == &options; }, 300));
        ASSERT_TRUE(ITestSupport::keyClickAtActiveWindow(IKeyboardEvent::f1));
        EXPECT_TRUE(ITestSupport::processEventsUntil(
            [&] { return ITestSupport::helpWindowTopLine() == c.heading; }, 300))
            << c.heading << ": the top line reads " << ITestSupport::helpWindowTopLine();
    }
}

TEST_F(OptionsNotebook, OlderSystemsGetSpiralBindingAndRoundedTabs) {
    // The version is needed only while the notebook is being built, which is when its style is
    // chosen. It is removed straight afterwards, so later tests in the same process do not get the
    // older look.
    setenv("ZOTRA_SYSTEM_VERSION", "20.30", 1);
    OptionsWindow& options = open();
    unsetenv("ZOTRA_SYSTEM_VERSION");
    EXPECT_TRUE(options.notebook.style().contains(INotebook::spiralBind));
    EXPECT_TRUE(options.notebook.style().contains(INotebook::roundedTabs));
    EXPECT_TRUE(options.notebook.style().contains(INotebook::majorTabsTop));
    EXPECT_EQ(options.notebook.majorTabSize(), ISize(128, 32));
}

} // namespace
