// Every window of the program at its first-run size, as the user reads it: no "~" on the
// screen and every text whole in its control. A PNG of each window and notebook page goes to
// the build tree's screenshots folder for a reviewer. Help, OK and Cancel of the options
// notebook are clicked with the mouse.

#include "AppTestSupport.h"
#include "Camera.h"
#include "CameraThread.h"
#include "DebugWindow.h"
#include "ICommandEvent.h"
#include "IMessageBox.h"
#include "ITestInput.h"
#include "ITestSupport.h"
#include "ImageRecord.h"
#include "MainWindow.h"
#include "OptionsWindow.h"
#include "ProgramMain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs the real main window and brings up its log, options pages, About box, message boxes and
// help, gathering the texts each one shows, saving a picture and checking that the texts are
// readable. Start-up partly runs on another thread, so SetUp keeps the main loop going until it
// has finished. Message boxes block their caller, so their texts and pictures are taken in a
// callback set up before the box is raised. The options window is deleted before the main window
// that points to it.
constexpr unsigned long optionsCommand = 1053;
constexpr unsigned long aboutCommand = 1056;

std::filesystem::path screenshotFolder() {
    const char* folder = std::getenv("ZOTRA_SCREENSHOT_DIR");
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value. Without the
    // variable the test fails, but the pictures still go to a "screenshots" folder below the
    // current directory.
    EXPECT_NE(folder, nullptr) << "ZOTRA_SCREENSHOT_DIR names the folder for the pictures";
    std::filesystem::path path = folder ? folder : "screenshots";
    std::filesystem::create_directories(path);
    return path;
}

void expectReadable(const std::string& window, const std::vector<ITestSupport::ShownText>& texts) {
    // Without this check, a window whose texts were not found would pass, as the loop below would
    // have nothing to look at.
    EXPECT_FALSE(texts.empty()) << window << " shows no text at all";
    for (const ITestSupport::ShownText& text : texts) {
        EXPECT_FALSE(text.showsTilde) << window << ": " << text.where << " shows a \"~\"";
        EXPECT_TRUE(text.whole) << window << ": " << text.where << " is not whole on the screen";
    }
}

// A cut-off copy of the text does not end the search, so one whole copy elsewhere in the window is
// enough.
bool shows(const std::vector<ITestSupport::ShownText>& texts, const std::string& wanted) {
    for (const ITestSupport::ShownText& text : texts)
        if (text.text == wanted && text.whole)
            return true;
    return false;
}

// Calls the window's handler directly instead of posting the event, so the handler has run by the
// time this returns.
void sendCommand(MainWindow& window, unsigned long id) {
    ICommandEvent event(IEvent(&window, IEvent::command, id, 0ul));
    window.command(event);
}

class EveryWindowReadable : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("ZOTRA_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "ZOTRA_SOURCE_DIR names the source tree";
        sourceDir = source;
        std::filesystem::copy_file(sourceDir / "resources" / "zotra.hlp", "zotra.hlp");
        folder = screenshotFolder();
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    }
    void TearDown() override {
        if (window) {
            delete window->optionsWindow;
            window->optionsWindow = nullptr;
        }
        ITestSupport::processEvents();
        window.reset();
        IMessageBox::clearTestHook();
    }
    void save(const IWindow& shown, const std::string& name) {
        EXPECT_TRUE(ITestSupport::savePng(shown, (folder / (name + ".png")).string())) << name;
    }
    // A listing of a DC210 card: names of 12 characters, sizes of up to 7 digits.
    void list() {
        const std::uint16_t date = ((2001 - 1980) << 9) | (1 << 5) | 1;
        const std::uint16_t time = (12 << 11) | (34 << 5) | (56 / 2);
        const std::uint32_t sizes[] = {125520, 9876543, 1048576, 20480, 3000000, 777};
        int number = 1;
        for (std::uint32_t size : sizes) {
            std::string name = "DCP_000" + std::to_string(number++) + ".JPG";
            window->container.addObject(
                new ImageRecord("\\DCIM\\100DC210", name.c_str(), size, date, time, true, false));
        }
        ITestSupport::processEvents();
    }
    OptionsWindow& openOptions() {
        sendCommand(*window, optionsCommand);
        ITestSupport::processEvents();
        return *window->optionsWindow;
    }
    void setCameraConnected(bool on) {
        ASSERT_TRUE(appWaitUntil([&] { return window->cameraThread->camera.load(); }));
        window->cameraThread->camera.load()->connected = on;
    }

    std::filesystem::path sourceDir;
    std::filesystem::path folder;
    AppWorkingDirectory directory;
    std::unique_ptr<MainWindow> window;
};

TEST_F(EveryWindowReadable, TheMainWindowAfterAListingShowsEveryCellWhole) {
    list();
    auto texts = ITestSupport::shownTexts(*window);
    save(*window, "main-window");
    expectReadable("main window", texts);
    for (const char* cell : {"DCP_0001.JPG", "125520", "9876543", "01 Jan 2001", "12:34:56"})
        EXPECT_TRUE(shows(texts, cell)) << cell << " is not whole on the screen";
    for (const char* heading : {"Name", "Size", "Date", "Time"})
        EXPECT_TRUE(shows(texts, heading)) << heading;
    for (const char* menu : {"Camera", "Settings", "Help"})
        EXPECT_TRUE(shows(texts, menu)) << menu;
}

TEST_F(EveryWindowReadable, TheDebugLogWindow) {
    DebugWindow* debug = window->debugWindow.load();
    ASSERT_NE(debug, nullptr) << "the first run opens the debug log";
    ITestSupport::processEvents();
    save(*debug, "debug-log");
    expectReadable("debug log", ITestSupport::shownTexts(*debug));
}

TEST_F(EveryWindowReadable, EveryPageOfTheOptionsNotebookAtItsFirstSize) {
    OptionsWindow& options = openOptions();
    const char* tabs[] = {"Connection", "Camera",      "Serial Line",
                          "Transfer",   "Preferences", "Scripts"};
    for (unsigned long page = 0; page < 6; ++page) {
        options.notebook.turnToPage(page);
        ITestSupport::processEvents();
        auto texts = ITestSupport::shownTexts(options);
        std::string name = std::string("options-") + std::to_string(page + 1) + "-" + tabs[page];
        // The third page would be "options-3-Serial Line"; the blank becomes "-" to keep it out of
        // the file name.
        for (char& c : name)
            if (c == ' ')
                c = '-';
        save(options, name);
        expectReadable(std::string("options page ") + tabs[page], texts);
        // The six tabs and three buttons are checked again on each page, not just the tab turned
        // to.
        for (const char* tab : tabs)
            EXPECT_TRUE(shows(texts, tab)) << "tab " << tab << " on page " << tabs[page];
        for (const char* button : {"OK", "Cancel", "Help"})
            EXPECT_TRUE(shows(texts, button)) << button;
    }
}

TEST_F(EveryWindowReadable, TheAboutBox) {
    std::vector<ITestSupport::ShownText> texts;
    std::atomic<bool> saved{false};
    ITestSupport::answerNextMessageBox(IMessageBox::ok, [&](const ITestSupport::OpenMessageBox&) {
        texts = ITestSupport::shownTextsOfMessageBox();
        saved = ITestSupport::saveMessageBoxPng((folder / "about-box.png").string());
    });
    sendCommand(*window, aboutCommand);
    ASSERT_TRUE(appWaitUntil([&] { return saved && window->aboutBox.load() == nullptr; }));
    expectReadable("About box", texts);
}

// Each box the program raises, caught as it is raised and then shown for real, as it was.
TEST_F(EveryWindowReadable, EveryMessageBoxTheProgramRaises) {
    std::mutex lock;
    std::vector<IMessageBox::Shown> raised;
    IMessageBox::setTestHook([&](const IMessageBox::Shown& box) {
        std::lock_guard guard(lock);
        raised.push_back(box);
        return box.style.contains(IMessageBox::yesNoButton) ? IMessageBox::no : IMessageBox::ok;
    });
    auto count = [&] {
        std::lock_guard guard(lock);
        return raised.size();
    };

    // Quitting while connected, and a change of camera type while connected.
    setCameraConnected(true);
    window->postEvent(IEvent::systemCommand, IEventData(SC_CLOSE), IEventData(0ul));
    ASSERT_TRUE(appWaitUntil([&] { return count() == 1; }));
    OptionsWindow& options = openOptions();
    options.cameraList.select(0);
    options.postEvent(IEvent::command, IEventData(1262ul), IEventData(0ul));
    ASSERT_TRUE(appWaitUntil([&] { return count() == 2; }));
    setCameraConnected(false);

    // No help file.
    std::filesystem::remove("zotra.hlp");
    openOptions();
    ASSERT_TRUE(appWaitUntil([&] { return count() == 3; }));
    delete window->optionsWindow;
    window->optionsWindow = nullptr;
    window.reset();

    // A camera type the program does not know, and a profile it cannot read.
    appWriteFile("zotra.ini", "[Connection Settings]\nCOM Port=1\nBAUD Rate=9600\n"
                              "Directory=.\\\nDelete After Transfer=0\nOverwrite Duplicates=1\n"
                              "Automatically Connect=0\nTimeout=2\nExtended Buffer=0\n"
                              "Camera Type=9\n");
    window = std::make_unique<MainWindow>();
    // The window closes itself, which ends a main loop; the start-up thread works on it until
    // it is done, and only then may it go.
    ASSERT_TRUE(appWaitUntil([&] { return count() == 4 && window->startUpFinished(); }));
    window.reset();
    appEndPendingExit();
    appWriteFile("zotra.ini", "[ZOTRA Main Window]\nx1=10\n");
    runZotra();
    ASSERT_EQ(count(), 5u);
    IMessageBox::clearTestHook();
    std::filesystem::remove("zotra.ini");

    window = std::make_unique<MainWindow>();
    ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    // The camera thread's box for a class library exception, which no test can provoke there:
    // its title and style as the thread shows it, the text of an exception the library raises.
    raised.push_back(IMessageBox::Shown{
        "CameraThread Exception Error",
        "Profile \"zotra.ini\": no key \"Camera Type\" in application \"Connection Settings\"",
        IMessageBox::okButton | IMessageBox::errorIcon, window.get()});
    std::set<std::string> seen;
    for (const IMessageBox::Shown& box : raised) {
        std::vector<ITestSupport::ShownText> texts;
        std::string name = "message-box-" + std::to_string(seen.size() + 1);
        seen.insert(box.text);
        int answer =
            box.style.contains(IMessageBox::yesNoButton) ? IMessageBox::no : IMessageBox::ok;
        ITestSupport::answerNextMessageBox(answer, [&](const ITestSupport::OpenMessageBox&) {
            texts = ITestSupport::shownTextsOfMessageBox();
            EXPECT_TRUE(ITestSupport::saveMessageBoxPng((folder / (name + ".png")).string()));
        });
        IMessageBox again(window.get());
        again.setTitle(box.title);
        again.show(box.text, box.style);
        expectReadable("message box \"" + box.text + "\"", texts);
        EXPECT_TRUE(shows(texts, box.text)) << box.text;
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(EveryWindowReadable, HelpOkAndCancelClickedWithTheMouse) {
    OptionsWindow& options = openOptions();
    options.notebook.turnToPage(0);
    options.cameraList.setFocus();
    ITestSupport::processEvents();
    ASSERT_EQ(ITestSupport::focusWindowIn(options), &options.cameraList);

    ITestSupport::clickWithMouse(options.helpButton);
    ITestSupport::processEvents();
    EXPECT_EQ(ITestSupport::focusWindowIn(options), &options.cameraList)
        << "a click on Help leaves the focus where it was";
    EXPECT_TRUE(options.helpWindow.isShown());
    EXPECT_EQ(options.helpWindow.shownPanel(), 1211u) << "the panel of the camera list";
    expectReadable("help window", ITestSupport::shownTextsOfHelpWindow());
    EXPECT_TRUE(ITestSupport::saveHelpWindowPng((folder / "help-window.png").string()));

    options.timeoutList.setFocus();
    ITestSupport::processEvents();
    ITestSupport::clickWithMouse(options.helpButton);
    ITestSupport::processEvents();
    EXPECT_EQ(options.helpWindow.shownPanel(), 1217u) << "the panel of the timeout list";

    ITestSupport::clickWithMouse(options.cancelButton);
    ASSERT_TRUE(appWaitUntil([&] { return window->optionsWindow == nullptr; }));

    OptionsWindow& again = openOptions();
    ITestSupport::clickWithMouse(again.okButton);
    ASSERT_TRUE(appWaitUntil([&] { return window->optionsWindow == nullptr; }));
    EXPECT_EQ(window->statusLine.text(), "Options accepted.");
}

} // namespace
