// The main window's commands, menu states and pop-up menu with a real MainWindow against the
// camera simulator on a pseudo-terminal.

#include "AppTestSupport.h"
#include "Camera.h"
#include "CameraThread.h"
#include "CamsimProcess.h"
#include "CamsimTrace.h"
#include "DebugWindow.h"
#include "ICommandEvent.h"
#include "IMessageBox.h"
#include "IProfile.h"
#include "ITestSupport.h"
#include "ImageRecord.h"
#include "MainWindow.h"
#include "OptionsWindow.h"
#include "camsim/Jpeg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Entries = std::vector<ITestSupport::MenuEntry>;

// Records every command that reaches the frame, then lets the main window handle it.
class CommandRecorder : public CommandHandlerBase {
public:
    std::vector<unsigned long> commands;

protected:
    // Returning false marks the event as unhandled, which is what lets it travel on to the window
    // after it has been recorded.
    bool command(ICommandEvent& event) override {
        commands.push_back(event.commandId());
        return false;
    }
};

// The values that startWindow writes into the ini file. The defaults give camera type 4, no pause
// between requests, automatic thumbnails and no scripts.
struct Options {
    std::string device; // empty: camsim's pty
    int cameraType = 4;
    int pauseSeconds = 0;
    int autoThumbnails = 1;
    // The name also decides the switch in the ini file: an empty name writes 0 for the script's
    // on/off key, any other name writes 1.
    std::string afterConnectScript;
    std::string disconnectScript;
};

// Changes the pause alone, so thumbnails stay on: after a connect to three pictures, paused(1)
// leaves 3 + 3 = 6 requests waiting long enough to be seen.
Options paused(int seconds) {
    Options options;
    options.pauseSeconds = seconds;
    return options;
}
Options withoutThumbnails() {
    Options options;
    options.autoThumbnails = 0;
    return options;
}
// An empty device name is allowed and means the simulator's pty, just as in the defaults; the
// failed connect cases rely on this.
Options onDevice(const char* device) {
    Options options;
    options.device = device;
    return options;
}

class MenusCamsim : public ::testing::Test {
protected:
    ~MenusCamsim() override {
        ITestSupport::closePopUpMenus();
        if (window) {
            // Also after a test's own disconnect: its last step may still be on its way.
            if (connected())
                command(1051);
            EXPECT_TRUE(appWaitUntil([&] { return idle() && !connected(); }));
            EXPECT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
            window.reset();
            ITestSupport::processEvents();
        }
    }

    // Three JPEGs whose names sort as the camera lists them, each with its own time.
    void startCamsim(std::vector<std::string> extra = {}) {
        // An existing directory is no error here, which matters because one test calls this
        // function twice.
        fs::create_directories(directory.path() / "pictures");
        // A grey picture of 64 by 48 pixels with three bytes each, 9216 bytes in all.
        camsim::RgbImage image{64, 48, camsim::Bytes(64 * 48 * 3, 0x80)};
        for (int i = 0; i < 3; ++i) {
            // The first byte becomes 0, 40 and 80 in turn, and the encoder's second argument 80,
            // 81 and 82, so the three files are made from different input.
            image.pixels[0] = static_cast<unsigned char>(40 * i);
            camsim::Bytes jpeg = camsim::encodeJpeg(image, 80 + i);
            fs::path file = directory.path() / "pictures" / names[i];
            // The stream is a temporary, closed at the end of this statement. It has to be closed
            // before the modification time is set below, because a later flush would replace that
            // time with the current one.
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()),
                       static_cast<std::streamsize>(jpeg.size()));
            // Kept as decimal text, the form in which a record's sizeText is compared. A second
            // call appends again, so the first three entries stay valid.
            sizes.push_back(std::to_string(jpeg.size()));
            std::tm local{};
            // The year counts from 1900 and the month from 0, so 2 is March. For i = 0 the fields
            // give 04 Mar 2021 05:06:08, for i = 2 they give 06 Mar 2021 07:06:08, the texts the
            // listing test expects.
            local.tm_year = 2021 - 1900;
            local.tm_mon = 2;
            local.tm_mday = 4 + i;
            local.tm_hour = 5 + i;
            local.tm_min = 6;
            local.tm_sec = 8;
            // A negative value lets mktime work out whether daylight saving time applies, so the
            // local hour stays as set in any time zone.
            local.tm_isdst = -1;
            auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
            // File times use their own clock, whose epoch may differ from the system clock's,
            // hence the conversion.
            fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
        }
        std::vector<std::string> arguments{"--model", "dc210", "--images",
                                           (directory.path() / "pictures").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        camsim = std::make_unique<CamsimProcess>(arguments);
    }

    void startWindow(const Options& options = {}) {
        std::string device = options.device.empty() ? camsim->slavePath() : options.device;
        fs::create_directories(directory.path() / "out");
        std::ostringstream ini;
        ini << "[Connection Settings]\nCOM Port=1\nBAUD Rate=9600\nDirectory="
            << (directory.path() / "out").string() << "/\n"
            << "Delete After Transfer=0\nOverwrite Duplicates=1\nAutomatically Connect=0\n"
            << "Timeout=2\nExtended Buffer=0\nCamera Type=" << options.cameraType << "\n"
            << "Pause Between Commands=" << options.pauseSeconds << "\n"
            << "Convert KDG to JPG=0\nKeep Thumbnails=0\nDelete Failed Transfers=0\n"
            << "Auto Download Thumbnails=" << options.autoThumbnails << "\n"
            << "Auto Download 4-bit Thumbnails=1\nAuto Download 24-bit Thumbnails=1\n"
            << "Auto Transfer Images=0\n"
            << "Advanced COM Port=1\nAdvanced COM Port Name=" << device << "\n"
            << "Script After Connecting=" << !options.afterConnectScript.empty() << "\n"
            << "Script After Connecting Name=" << options.afterConnectScript << "\n"
            << "Script After Transfer=0\nScript After Transfer Name=\n"
            << "Script After Delete=0\nScript After Delete Name=\n"
            << "Script No More Images=0\nScript No More Images Name=\n"
            << "Script Disconnect=" << !options.disconnectScript.empty() << "\n"
            << "Script Disconnect Name=" << options.disconnectScript << "\n"
            << "[ZOTRA Main Window]\nx1=20\ny1=20\nx2=620\ny2=460\ndebug=1\n";
        appWriteFile("zotra.ini", ini.str());
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished() && camera() != nullptr; }));
        recorder.handleEventsFor(window.get());
    }

    // Null while there is no camera thread or the thread has no camera yet. The pointer is loaded
    // afresh on each call because the camera can be replaced, as happens when the camera type
    // changes; do not keep it across a wait.
    Camera* camera() const {
        return window->cameraThread ? window->cameraThread->camera.load() : nullptr;
    }
    bool connected() const { return camera() != nullptr && camera()->connected.load(); }
    // The button's text is the counter of outstanding requests, so "0" means that the camera
    // thread has finished or dropped them all.
    bool idle() const { return window->queueButton.text() == "0"; }

    // Calls the window's handler directly and synchronously, so its effects on the main thread can
    // be checked right after the call. The result is the handler's own, true for a command it
    // took.
    bool command(unsigned long id) {
        ICommandEvent event(IEvent(window.get(), IEvent::command, id, 0ul));
        return window->command(event);
    }
    // The window is focused first, so the key goes to it and not to the debug window or a control
    // that had the focus before.
    void key(IKeyboardEvent::VirtualKey virtualKey, char32_t character = 0, bool alt = false) {
        window->setFocus();
        ITestSupport::typeKey(*window, virtualKey, character, alt, false, false);
    }

    // F2, then every request it brought has run.
    void connectByF2() {
        key(IKeyboardEvent::f2);
        ASSERT_TRUE(appWaitUntil([&] { return connected() && idle(); }));
        ASSERT_EQ(window->container.objectCount(), 3u);
        recorder.commands.clear();
    }

    // Returns the records in the container's order, which is also the row order that select,
    // selection and popUpAt use. The pointers serve only as long as the list stands: a disconnect
    // empties it, so they must be fetched again after that.
    std::vector<ImageRecord*> records() const {
        std::vector<ImageRecord*> result;
        ICnrCtl::ObjectCursor cursor(window->container);
        for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext())
            result.push_back(static_cast<ImageRecord*>(cursor.current()));
        return result;
    }
    // Adds to the selection and clears nothing: select({1}) followed by select({2}) leaves both
    // rows selected. A row that does not exist throws from at().
    void select(std::initializer_list<std::size_t> rows) {
        auto all = records();
        for (std::size_t row : rows)
            window->container.setSelected(all.at(row), true);
    }
    std::vector<bool> selection() const {
        std::vector<bool> result;
        for (ImageRecord* record : records())
            result.push_back(window->container.isSelected(record));
        return result;
    }

    // F3 as the test's first disconnect, then its line is in the log, and with it every line
    // of the requests before it.
    void disconnectByF3() {
        key(IKeyboardEvent::f3);
        ASSERT_TRUE(appWaitUntil([&] { return !connected() && idle(); }));
        ASSERT_TRUE(appWaitForLogLine("Closing communication port."));
    }

    // The pop-up menu asked for over a row (or below the rows), closed again.
    Entries popUpAt(long row) {
        ITestSupport::closePopUpMenus();
        long y = 5;
        if (row >= 0) {
            IRectangle cell = window->container.objectRect(records().at(row));
            y = (cell.bottom() + cell.top()) / 2;
        }
        ITestSupport::requestContainerMenu(window->container, IPoint(30, y));
        IMenu* shown = nullptr;
        EXPECT_TRUE(
            appWaitUntil([&] { return (shown = ITestSupport::shownPopUpMenu()) != nullptr; }));
        Entries entries = shown ? ITestSupport::menuEntries(*shown) : Entries{};
        ITestSupport::closePopUpMenus();
        return entries;
    }

    const char* names[3] = {"PICTA001.JPG", "PICTB002.JPG", "PICTC003.JPG"};
    std::vector<std::string> sizes;
    // The order of these members matters: they are destroyed in reverse, so the simulator outlives
    // the window that talks to it, and the working directory outlives both.
    AppWorkingDirectory directory;
    std::unique_ptr<CamsimProcess> camsim;
    std::unique_ptr<MainWindow> window;
    CommandRecorder recorder;
};

TEST_F(MenusCamsim, F2ListsThreeRecordsAndQueuesTheirThumbnailsAndF3EmptiesTheList) {
    startCamsim();
    startWindow(paused(1));
    key(IKeyboardEvent::f2);
    // The connect has run and queued 3 grayscale and 3 colour thumbnails; the pause after it
    // holds them back.
    ASSERT_TRUE(appWaitUntil([&] { return connected() && window->queueButton.text() == "6"; }));
    EXPECT_EQ(window->menuBar.itemText(1065), "~Purge items (6)\tAlt+P");
    EXPECT_TRUE(window->menuBar.isItemEnabled(1065));
    EXPECT_FALSE(window->menuBar.isItemChecked(1065));
    EXPECT_TRUE(appWaitForLogLine("Connection established."));

    auto listed = records();
    ASSERT_EQ(listed.size(), 3u);
    const char* dates[3] = {"04 Mar 2021", "05 Mar 2021", "06 Mar 2021"};
    const char* times[3] = {"05:06:08", "06:06:08", "07:06:08"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(listed[i]->fileName, names[i]);
        EXPECT_EQ(listed[i]->sizeText, sizes[i]);
        EXPECT_EQ(listed[i]->dateText, dates[i]);
        EXPECT_EQ(listed[i]->timeText, times[i]);
        if (i > 0) {
            EXPECT_EQ(listed[i]->objectNumber, listed[i - 1]->objectNumber + 1);
        }
    }
    const std::uint32_t firstNumber = listed[0]->objectNumber;

    ASSERT_TRUE(appWaitUntil([&] { return idle(); }));
    EXPECT_EQ(window->menuBar.itemText(1065), "~Purge items\tAlt+P");
    EXPECT_FALSE(window->menuBar.isItemEnabled(1065));
    EXPECT_FALSE(window->queueButton.isLatchable());

    disconnectByF3();
    // The thumbnails' lines came before the disconnect's.
    EXPECT_EQ(appLogCount("Connection established."), 1);
    EXPECT_EQ(appLogCount("Unable to transfer grayscale thumbnail."), 0);
    EXPECT_EQ(appLogCount("Unable to transfer colour thumbnail."), 0);
    EXPECT_EQ(window->container.objectCount(), 0u);
    EXPECT_TRUE(window->menuBar.isItemEnabled(1050));
    for (unsigned long item :
         {1051ul, 1052ul, 1057ul, 1058ul, 1059ul, 1060ul, 1061ul, 1062ul, 1063ul, 1064ul})
        EXPECT_FALSE(window->menuBar.isItemEnabled(item)) << item;

    // The next connection numbers its records on from this one.
    key(IKeyboardEvent::f2);
    ASSERT_TRUE(appWaitUntil([&] { return connected() && idle(); }));
    listed = records();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]->objectNumber, firstNumber + 3);
    EXPECT_EQ(listed[2]->objectNumber, firstNumber + 5);
}

// One way for a connect to fail: faults are extra arguments for the simulator, and an empty device
// stands for its pty.
struct FailedConnect {
    const char* name;
    std::vector<std::string> faults;
    const char* device;
};

class MenusFailedConnect : public MenusCamsim,
                           public ::testing::WithParamInterface<FailedConnect> {};

TEST_P(MenusFailedConnect, SaysSoClosesThePortAndLeavesTheListEmpty) {
    startCamsim(GetParam().faults);
    startWindow(onDevice(GetParam().device));
    key(IKeyboardEvent::f2);
    ASSERT_TRUE(appWaitForLogLine("Could not establish connection."));
    ASSERT_TRUE(appWaitUntil([&] { return idle(); }));
    EXPECT_FALSE(connected());
    EXPECT_EQ(camera()->portHandle, Camera::noPortHandle);
    EXPECT_EQ(window->container.objectCount(), 0u);
    EXPECT_EQ(window->statusLine.text(), "Could not establish connection.");
    EXPECT_TRUE(window->menuBar.isItemEnabled(1050));
    EXPECT_FALSE(window->menuBar.isItemEnabled(1051));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenusFailedConnect,
    ::testing::Values(FailedConnect{"NoSuchDevice", {}, "/dev/zotra-no-such-device"},
                      FailedConnect{"SilentCamera", {"--silent-after", "0"}, ""},
                      FailedConnect{"RefusedAcknowledgement", {"--no-ack-after", "0"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

using camsimtrace::hostBytes;

TEST_F(MenusCamsim, LatchingTheQueueButtonDropsTheQueuedRequestsWithoutCameraTraffic) {
    // What a connect alone sends, to compare with a connect whose thumbnails are purged.
    std::string connectOnly;
    {
        fs::path trace = directory.path() / "connect.trace";
        startCamsim({"--trace", trace.string()});
        startWindow(withoutThumbnails());
        connectByF2();
        window.reset();
        camsim->stop();
        connectOnly = hostBytes(trace);
        ASSERT_FALSE(connectOnly.empty());
    }
    fs::path trace = directory.path() / "purge.trace";
    startCamsim({"--trace", trace.string()});
    startWindow(paused(1));
    key(IKeyboardEvent::f2);
    ASSERT_TRUE(appWaitUntil([&] { return connected() && window->queueButton.text() == "6"; }));
    window->queueButton.click();
    ITestSupport::processEvents();
    EXPECT_TRUE(window->queueButton.latchState());
    EXPECT_TRUE(camera()->purgeRequests.load());
    EXPECT_TRUE(window->menuBar.isItemChecked(1065));
    ASSERT_TRUE(appWaitUntil([&] { return idle(); }));
    EXPECT_FALSE(window->queueButton.latchState());
    EXPECT_FALSE(window->queueButton.isLatchable());
    EXPECT_FALSE(camera()->purgeRequests.load());
    EXPECT_FALSE(window->menuBar.isItemChecked(1065));
    EXPECT_FALSE(window->menuBar.isItemEnabled(1065));
    window.reset();
    camsim->stop();
    EXPECT_EQ(hostBytes(trace), connectOnly);
}

TEST_F(MenusCamsim, ThePurgeItemOrTheButtonWhileTheCounterShowsZeroForbidsTheLatch) {
    startCamsim();
    startWindow();
    // The menu item and the button are two ways to the same purge, so both ids must behave alike.
    for (unsigned long id : {1065ul, 1006ul}) {
        // Sets up by hand a latched button at a counter of zero. No request will finish and
        // release it, so the command handler has to do that itself.
        window->queueButton.setLatchable(true);
        window->queueButton.setLatchState(true);
        window->menuBar.checkItem(1065);
        window->menuBar.enableItem(1065);
        EXPECT_TRUE(command(id)) << id;
        ITestSupport::processEvents();
        EXPECT_FALSE(window->queueButton.latchState()) << id;
        EXPECT_FALSE(window->queueButton.isLatchable()) << id;
        EXPECT_FALSE(window->menuBar.isItemChecked(1065)) << id;
        EXPECT_FALSE(window->menuBar.isItemEnabled(1065)) << id;
        EXPECT_EQ(window->queueButton.text(), "0");
    }
}

// An expected row of the menu table. The flags are matched by position with the items array in the
// test: in DC120Selected the fourth flag, 0, belongs to 1057, and the seventh, 1, to 1060.
struct MenuStateCase {
    const char* name;
    int cameraType;
    bool selected;
    // 1050, 1051, 1052, 1057, 1058, 1059, 1060-1063, 1064
    std::vector<bool> enabled;
};

class MenusStateTable : public MenusCamsim, public ::testing::WithParamInterface<MenuStateCase> {};

TEST_P(MenusStateTable, FollowTheCameraFamilyAndTheSelection) {
    const MenuStateCase& c = GetParam();
    startCamsim();
    startWindow(withoutThumbnails());
    connectByF2();
    // Only the setting changes, after the connect, so the simulated camera stays the same while
    // updateMenuItems computes the states for another type.
    window->settings.cameraType = static_cast<std::uint16_t>(c.cameraType);
    if (c.selected)
        select({1});
    window->updateMenuItems();
    const unsigned long items[] = {1050, 1051, 1052, 1057, 1058, 1059, 1060, 1064};
    for (std::size_t i = 0; i < std::size(items); ++i)
        EXPECT_EQ(window->menuBar.isItemEnabled(items[i]), c.enabled[i]) << items[i];
    for (unsigned long item : {1061ul, 1062ul, 1063ul})
        EXPECT_TRUE(window->menuBar.isItemEnabled(item)) << item;
    for (unsigned long item : {1053ul, 1054ul, 1055ul, 1056ul})
        EXPECT_TRUE(window->menuBar.isItemEnabled(item)) << item;
    // Restores the type the connection was made with before the fixture disconnects.
    window->settings.cameraType = 4;
}

INSTANTIATE_TEST_SUITE_P(
    Families, MenusStateTable,
    ::testing::Values(MenuStateCase{"DC25Selected", 2, true, {0, 1, 1, 1, 1, 0, 1, 0}},
                      MenuStateCase{"DC120Selected", 3, true, {0, 1, 1, 0, 0, 0, 1, 0}},
                      MenuStateCase{"DC210Selected", 4, true, {0, 1, 1, 1, 1, 1, 1, 1}},
                      MenuStateCase{"QuillSelected", 5, true, {0, 1, 1, 1, 1, 0, 1, 1}},
                      MenuStateCase{"DC25NoSelection", 2, false, {0, 1, 0, 0, 0, 0, 1, 0}},
                      MenuStateCase{"DC210NoSelection", 4, false, {0, 1, 0, 0, 0, 0, 1, 0}},
                      MenuStateCase{"QuillNoSelection", 0, false, {0, 1, 0, 0, 0, 0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenusCamsim, TheSelectionRecomputesTheMenuStatesAndTheSelectKeysTakeBothCases) {
    startCamsim();
    startWindow(withoutThumbnails());
    connectByF2();
    EXPECT_FALSE(window->menuBar.isItemEnabled(1052));
    ITestSupport::clickContainerRow(window->container, 0);
    ASSERT_TRUE(appWaitUntil([&] { return window->menuBar.isItemEnabled(1052); }));
    EXPECT_TRUE(window->menuBar.isItemEnabled(1059));

    struct KeyCase {
        char32_t character;
        std::vector<bool> after;
    };
    for (const KeyCase& k : {KeyCase{'n', {false, false, false}}, KeyCase{'a', {true, true, true}},
                             KeyCase{'N', {false, false, false}}, KeyCase{'A', {true, true, true}},
                             KeyCase{'t', {false, false, false}}}) {
        key(IKeyboardEvent::none, k.character, true);
        EXPECT_TRUE(appWaitUntil([&] { return selection() == k.after; })) << char(k.character);
    }
    select({0, 2});
    key(IKeyboardEvent::none, 'T', true);
    EXPECT_TRUE(appWaitUntil([&] { return selection() == std::vector<bool>{false, true, false}; }));
    EXPECT_TRUE(window->menuBar.isItemEnabled(1064));
    key(IKeyboardEvent::none, 'n', true);
    EXPECT_TRUE(appWaitUntil([&] { return !window->menuBar.isItemEnabled(1064); }));
}

TEST_F(MenusCamsim, TransferAndThumbnailCommandsPostOneRequestPerSelectedRecordInOrder) {
    startCamsim();
    startWindow(withoutThumbnails());
    connectByF2();
    auto listed = records();
    select({0, 1, 2});
    // The requests are counted as they are posted, before the camera thread can count one down.
    EXPECT_TRUE(command(1052));
    EXPECT_EQ(window->queueButton.text(), "3");
    EXPECT_EQ(window->menuBar.itemText(1065), "~Purge items (3)\tAlt+P");
    ASSERT_TRUE(appWaitUntil([&] { return idle(); }));
    for (const char* name : names)
        EXPECT_TRUE(fs::exists(directory.path() / "out" / name)) << name;
    ASSERT_TRUE(appWaitForLogLine("Finished transfering file.", 3));
    auto lines = appLogLines();
    std::vector<std::string> order;
    for (const std::string& line : lines)
        for (const char* name : names)
            if (line.find(name) != std::string::npos && (order.empty() || order.back() != name))
                order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{names[0], names[1], names[2]}));

    window->container.setSelected(listed[1], false);
    for (unsigned long id : {1058ul, 1059ul}) {
        EXPECT_TRUE(command(id));
        EXPECT_EQ(window->queueButton.text(), "2") << id;
        ASSERT_TRUE(appWaitUntil([&] { return idle(); }));
    }
    window->container.setSelected(listed[0], false);
    window->container.setSelected(listed[2], false);
    EXPECT_TRUE(command(1052));
    EXPECT_EQ(window->queueButton.text(), "0");
}

TEST_F(MenusCamsim, TheCascadesRunTheirDefaultItemsAndTheSaveKeyTakesBothCases) {
    startCamsim();
    startWindow(withoutThumbnails());
    connectByF2();
    select({0});
    ITestSupport::clickMenuItem(window->menuBar, 1057);
    ASSERT_TRUE(appWaitUntil([&] { return !recorder.commands.empty(); }));
    EXPECT_EQ(recorder.commands, (std::vector<unsigned long>{1058}));
    ASSERT_TRUE(appWaitUntil([&] { return idle(); }));

    recorder.commands.clear();
    ITestSupport::clickMenuItem(window->menuBar, 1060);
    ASSERT_TRUE(appWaitUntil([&] { return selection() == std::vector<bool>{true, true, true}; }));
    EXPECT_EQ(recorder.commands, (std::vector<unsigned long>{1061}));

    for (char32_t letter : {U'v', U'V'}) {
        window->settings.timeout = letter == U'v' ? 7 : 8;
        key(IKeyboardEvent::none, letter, true);
        ASSERT_TRUE(appWaitUntil([&] { return window->statusLine.text() == "Options saved."; }));
        EXPECT_EQ(IProfile("zotra.ini").integerWithKey("Timeout", "Connection Settings"),
                  window->settings.timeout);
        window->log(std::string());
    }
    // The saves' lines came after the thumbnail's.
    ASSERT_TRUE(appWaitForLogLine("Options saved.", 2));
    EXPECT_EQ(appLogCount("Unable to transfer colour thumbnail."), 0);
}

TEST_F(MenusCamsim, ThePopUpMenuFollowsTheConnectionAndTheRecordUnderThePointer) {
    startCamsim();
    startWindow(withoutThumbnails());
    const Entries offline{{1050, "~Connect\tF2", true},
                          {0, "", true},
                          {1053, "~Options\tAlt+O", true},
                          {1054, "~Save Options\tAlt+V", true}};
    EXPECT_EQ(popUpAt(-1), offline);

    connectByF2();
    select({1});
    const Entries selectItems{{1061, "Select ~All\tAlt+A", true},
                              {1062, "Select ~None\tAlt+N", true},
                              {1063, "Select ~Toggle\tAlt+T", true}};
    EXPECT_EQ(popUpAt(-1), selectItems);
    EXPECT_EQ(popUpAt(0), selectItems);
    struct TypeCase {
        int type;
        bool colour, grayscale;
    };
    for (const TypeCase& t :
         {TypeCase{4, true, true}, TypeCase{3, false, false}, TypeCase{2, true, false}}) {
        window->settings.cameraType = static_cast<std::uint16_t>(t.type);
        EXPECT_EQ(popUpAt(1), (Entries{{1052, "~Transfer Image\tF4", true},
                                       {1058, "~Colour Thumbnail\tF5", t.colour},
                                       {1059, "~Grayscale Thumbnail\tF6", t.grayscale}}))
            << t.type;
    }
    window->settings.cameraType = 4;

    // An item acts on every selected record, not only the one under the pointer.
    select({2});
    ITestSupport::requestContainerMenu(window->container, IPoint(30, [&] {
                                           IRectangle cell =
                                               window->container.objectRect(records()[1]);
                                           return (cell.bottom() + cell.top()) / 2;
                                       }()));
    IMenu* shown = nullptr;
    ASSERT_TRUE(appWaitUntil([&] { return (shown = ITestSupport::shownPopUpMenu()) != nullptr; }));
    ITestSupport::clickMenuItem(*shown, 1058);
    ASSERT_TRUE(appWaitUntil([&] { return !recorder.commands.empty(); }));
    EXPECT_EQ(recorder.commands, (std::vector<unsigned long>{1058}));
    disconnectByF3();
    EXPECT_EQ(appLogCount("Unable to transfer colour thumbnail."), 0);
}

TEST_F(MenusCamsim, KeysOfDisabledItemsDoNothingAndTabOnlyLeavesForTheDebugWindow) {
    startCamsim();
    startWindow(withoutThumbnails());
    connectByF2();
    // F2 again while connected would reopen the port under the connection.
    key(IKeyboardEvent::f2);
    disconnectByF3();
    EXPECT_EQ(appLogCount("Connection established."), 1);
    EXPECT_EQ(appLogCount("Could not establish connection."), 0);

    ASSERT_NE(window->debugWindow.load(), nullptr);
    key(IKeyboardEvent::tab);
    EXPECT_TRUE(appWaitUntil([&] { return window->debugWindow.load()->hasFocus(); }));
    window->toggleDebugWindow();
    key(IKeyboardEvent::tab);
    ITestSupport::processEvents();
    EXPECT_TRUE(recorder.commands.back() == 1067);
}

TEST_F(MenusCamsim, TheQuitQuestionWhileConnectedNoRunsOnAndSavesNothingYesSavesThePosition) {
    startCamsim();
    startWindow(withoutThumbnails());
    connectByF2();
    const std::string storedBefore = appReadFile("zotra.ini");
    const IRectangle where = window->rect();
    std::vector<IMessageBox::Shown> shown;
    IMessageBox::Response answer = IMessageBox::no;
    // The hook replies in place of a real box. It holds references to shown and answer, so a later
    // assignment to answer changes the reply, and the hook has to be cleared before these locals
    // go.
    IMessageBox::setTestHook([&](const IMessageBox::Shown& box) {
        shown.push_back(box);
        return answer;
    });
    auto closeBySystemMenu = [&] {
        ICommandEvent close(IEvent(window.get(), IEvent::systemCommand, SC_CLOSE, 0ul));
        return window->systemCommand(close);
    };

    // True means that the close request was taken up and goes no further, so the window stays;
    // after a Yes the handler returns false and the window is hidden.
    EXPECT_TRUE(closeBySystemMenu());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Quit without disconnecting from the camera?");
    EXPECT_EQ(shown[0].owner, window.get());
    EXPECT_TRUE(shown[0].style.contains(IMessageBox::yesNoButton | IMessageBox::defButton2 |
                                        IMessageBox::queryIcon | IMessageBox::applicationModal |
                                        IMessageBox::moveable));
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->debugWindow.load(), nullptr);
    EXPECT_TRUE(connected());
    // The whole file is compared as text, so a save of any single setting would show.
    EXPECT_EQ(appReadFile("zotra.ini"), storedBefore);

    answer = IMessageBox::yes;
    EXPECT_FALSE(closeBySystemMenu());
    IMessageBox::clearTestHook();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->debugWindow.load(), nullptr);
    EXPECT_EQ(appStoredRectangle("ZOTRA Main Window"), where);
    EXPECT_EQ(IProfile("zotra.ini").integerWithKey("debug", "ZOTRA Main Window"), 1);
    // No disconnect request: nothing is queued and the camera is still connected.
    EXPECT_TRUE(idle());
    // The window object still exists although it is hidden, and the fixture's destructor carries
    // out the real disconnect.
    EXPECT_TRUE(connected());
}

TEST_F(MenusCamsim, TheConnectScriptGetsTheCountAndTheDisconnectScriptRuns) {
    fs::path script = directory.path() / "record.sh";
    appWriteFile(script, "#!/bin/sh\necho \"$@\" > \"$0.$1\"\n");
    fs::permissions(script, fs::perms::owner_all);
    startCamsim();
    Options options = withoutThumbnails();
    options.afterConnectScript = script.string() + " connected %i";
    options.disconnectScript = script.string() + " disconnected %i";
    startWindow(options);
    connectByF2();
    fs::path connectedFile = script.string() + ".connected";
    ASSERT_TRUE(
        appWaitUntil([&] { return fs::exists(connectedFile) && fs::file_size(connectedFile); }));
    EXPECT_EQ(appReadFile(connectedFile), "connected 3\n");
    command(1051);
    fs::path disconnectedFile = script.string() + ".disconnected";
    ASSERT_TRUE(appWaitUntil(
        [&] { return fs::exists(disconnectedFile) && fs::file_size(disconnectedFile); }));
    EXPECT_EQ(appReadFile(disconnectedFile), "disconnected %i\n");
}

} // namespace

namespace {

// The sixteen items 1050-1065 as updateMenuItems leaves them, with no record selected.
std::vector<bool> idleMenuStates(bool connected) {
    // Index 0 is item 1050 and index 15 is item 1065. Items not set below stay false: those that
    // need a selected record, and the purge item, which needs a queue.
    std::vector<bool> states(16, false);
    auto set = [&](unsigned long item, bool on) { states[item - 1050] = on; };
    set(1050, !connected);
    set(1051, connected);
    for (unsigned long item : {1053ul, 1054ul, 1055ul, 1056ul})
        set(item, true);
    for (unsigned long item : {1060ul, 1061ul, 1062ul, 1063ul})
        set(item, connected);
    return states;
}

// The command is the one to be purged, and connectFirst tells whether a connection exists before
// it is given.
struct PurgedConnection {
    const char* name;
    bool connectFirst;
    unsigned long command;
};

// Adds a way to read all sixteen item states at once, in the same order as idleMenuStates, so the
// two vectors compare directly.
class MenusPurgedConnection : public MenusCamsim,
                              public ::testing::WithParamInterface<PurgedConnection> {
protected:
    std::vector<bool> menuStates() const {
        std::vector<bool> states;
        for (unsigned long item = 1050; item <= 1065; ++item)
            states.push_back(window->menuBar.isItemEnabled(item));
        return states;
    }
    // A request that does nothing but hold the queue for the pause behind it.
    void holdTheQueue() { camera()->postRequest(1004, 0); }
};

} // namespace

TEST_P(MenusPurgedConnection, LeavesTheMenusAsTheConnectionReallyIs) {
    const PurgedConnection& c = GetParam();
    startCamsim();
    startWindow(paused(1));
    if (c.connectFirst) {
        key(IKeyboardEvent::f2);
        // The connect is done when it has enabled the items again.
        ASSERT_TRUE(appWaitUntil([&] {
            return connected() && window->queueButton.text() == "6" &&
                   window->menuBar.isItemEnabled(1051);
        }));
    } else {
        holdTheQueue();
    }
    EXPECT_TRUE(command(c.command));
    window->queueButton.click();
    ITestSupport::processEvents();
    ASSERT_TRUE(appWaitUntil([&] { return idle(); }));
    EXPECT_EQ(connected(), c.connectFirst);
    EXPECT_EQ(menuStates(), idleMenuStates(c.connectFirst));
    // Keys of enabled items act again: F11 closes the debug log window.
    key(IKeyboardEvent::f11);
    EXPECT_TRUE(appWaitUntil([&] { return window->debugWindow.load() == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, MenusPurgedConnection,
                         ::testing::Values(PurgedConnection{"Connect", false, 1050},
                                           PurgedConnection{"Disconnect", true, 1051}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenusCamsim, ASecondConnectLeavesAWaitingOrLiveConnectionAlone) {
    startCamsim();
    startWindow(paused(1));
    window->settings.autoDownloadThumbnails = 0;
    for (int i = 0; i < 3; ++i)
        camera()->postRequest(1004, 0);
    ASSERT_TRUE(command(1050));
    const std::string queued = window->queueButton.text();
    // While the connect waits, the pop-up menu offers no second one.
    EXPECT_EQ(popUpAt(-1), (Entries{{1050, "~Connect\tF2", false},
                                    {0, "", true},
                                    {1053, "~Options\tAlt+O", false},
                                    {1054, "~Save Options\tAlt+V", false}}));
    // The command itself, however it arrives, posts no second connect.
    EXPECT_TRUE(command(1050));
    EXPECT_LE(std::stoi(window->queueButton.text()), std::stoi(queued));
    // Nor does a change of selection enable the item again.
    window->updateMenuItems();
    EXPECT_FALSE(window->menuBar.isItemEnabled(1050));
    ASSERT_TRUE(appWaitUntil([&] { return connected() && idle(); }));

    // A connect request that reaches a live connection leaves it as it is.
    window->disableMenuItems();
    camera()->postRequest(1006, 0);
    ASSERT_TRUE(appWaitUntil([&] { return idle(); }));
    EXPECT_TRUE(connected());
    EXPECT_NE(camera()->portHandle, Camera::noPortHandle);
    EXPECT_EQ(window->container.objectCount(), 3u);
    EXPECT_TRUE(window->menuBar.isItemEnabled(1051));
    EXPECT_FALSE(window->menuBar.isItemEnabled(1050));
    disconnectByF3();
    EXPECT_EQ(appLogCount("Could not establish connection."), 0);
    EXPECT_EQ(appLogCount("Closing communication port."), 1);
}

TEST_F(MenusCamsim, ChangingTheCameraTypeWhileAConnectWaitsLeavesNoPortOpen) {
    std::vector<std::string> boxes;
    IMessageBox::setTestHook([&](const IMessageBox::Shown& box) {
        boxes.push_back(box.text);
        return IMessageBox::ok;
    });
    startCamsim();
    startWindow(paused(1));
    window->settings.autoDownloadThumbnails = 0;
    // The notebook is open before the connect is chosen, as a user would have it.
    ASSERT_TRUE(command(1053));
    ASSERT_NE(window->optionsWindow, nullptr);
    camera()->postRequest(1004, 0);
    ASSERT_TRUE(command(1050));
    // Away to the DC120 and back: the camera that holds the connect goes, and so does the next.
    for (std::uint16_t type : {std::uint16_t(kodakDC120), std::uint16_t(kodakDC210)}) {
        if (window->optionsWindow == nullptr) {
            ASSERT_TRUE(command(1053));
        }
        window->optionsWindow->cameraList.select(type);
        window->optionsWindow->postEvent(IEvent::command, 1262ul, 0ul);
        ASSERT_TRUE(appWaitUntil([&] { return window->optionsWindow == nullptr; }));
        ASSERT_EQ(window->settings.cameraType, type);
    }
    // The old camera carries out its connect, then disconnects as it goes, and what it listed
    // goes with its connection.
    ASSERT_TRUE(appWaitForLogLine("Connection established."));
    ASSERT_TRUE(appWaitForLogLine("Closing communication port."));
    ASSERT_TRUE(appWaitUntil(
        [&] { return idle() && camera() != nullptr && window->container.objectCount() == 0; }));
    EXPECT_TRUE(window->menuBar.isItemEnabled(1050));

    key(IKeyboardEvent::f2);
    ASSERT_TRUE(appWaitUntil([&] { return connected() && idle(); }));
    ASSERT_TRUE(appWaitForLogLine("Connection established.", 2));
    EXPECT_EQ(appLogCount("Could not establish connection."), 0);
    EXPECT_EQ(window->container.objectCount(), 3u);
    // No box refused the change (the help file's absence may have raised one).
    for (const std::string& text : boxes)
        EXPECT_EQ(text.find("camera type"), std::string::npos) << text;
    IMessageBox::clearTestHook();
}
