// The debug log window and the status routing of MainWindow::log, offscreen.

#include "AppTestSupport.h"
#include "DebugWindow.h"
#include "ICommandEvent.h"
#include "IKeyboardEvent.h"
#include "ITestSupport.h"
#include "MainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

class AppDebugWindow : public ::testing::Test {
protected:
    void SetUp() override {
        directory = std::make_unique<AppWorkingDirectory>();
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
        ASSERT_NE(window->debugWindow.load(), nullptr);
        // The last lines of the start-up thread and of the camera thread: until both are in the
        // file and the list, a line of theirs may still land among a test's own.
        for (const std::string last : {"application ready to run; enabling menu bar",
                                       "-> running connection thread message loop"}) {
            ASSERT_TRUE(appWaitForLogLine(last));
            ASSERT_TRUE(appWaitUntil([&] {
                const std::vector<std::string> lines = listLines();
                return std::find(lines.begin(), lines.end(), last) != lines.end();
            })) << last;
        }
    }
    void TearDown() override {
        window.reset();
        directory.reset();
    }

    // Reads the pointer anew on each call, so it finds the new window after a reopening. It must
    // not be used while the debug window is closed, when the pointer is null.
    DebugWindow& debug() { return *window->debugWindow.load(); }
    std::vector<std::string> listLines() {
        std::vector<std::string> lines;
        for (unsigned long i = 0; i < debug().listBox.count(); ++i)
            lines.push_back(debug().listBox.itemText(i));
        return lines;
    }
    std::vector<std::string> fileLines() { return appCrLfLines(appReadFile("ZOTRA.LOG")); }

    std::unique_ptr<AppWorkingDirectory> directory;
    std::unique_ptr<MainWindow> window;
};

// An absent text and an empty one differ: nullopt is skipped, while "" adds an empty line and, as
// a status, clears the status line.
struct LogCase {
    const char* name;
    std::optional<std::string> status;
    std::optional<std::string> debugText;
    std::vector<std::string> added;
    std::string statusAfter;
};

TEST_F(AppDebugWindow, LogRoutesPresentTextsAndSkipsAbsentOnes) {
    // The cases build on each other, since the status line keeps its text. "debug only" still
    // expects the "Connected." of the case before it. With both texts present, the status is
    // logged ahead of the debug text.
    const std::vector<LogCase> cases{
        {"both",
         "Connected.",
         "...reading camera info",
         {"Connected.", "...reading camera info"},
         "Connected."},
        {"debug only", std::nullopt, "-> camera object", {"-> camera object"}, "Connected."},
        {"empty status clears", "", std::nullopt, {""}, ""},
        {"status only", "Options saved.", std::nullopt, {"Options saved."}, "Options saved."},
        {"nothing", std::nullopt, std::nullopt, {}, "Options saved."},
        {"empty both", "", "", {"", ""}, ""},
    };
    for (const LogCase& c : cases) {
        std::vector<std::string> listBefore = listLines();
        std::vector<std::string> fileBefore = fileLines();
        window->log(c.status, c.debugText);
        // No events are run after the call: a line logged on the main thread must be in the list
        // and in the file when log returns.
        std::vector<std::string> listAfter = listLines();
        std::vector<std::string> fileAfter = fileLines();
        // This has to stop the test when it fails, because the range below starts at the old size
        // and would lie past the end of a shorter list.
        ASSERT_EQ(listAfter.size(), listBefore.size() + c.added.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(listAfter.begin() + listBefore.size(), listAfter.end()),
                  c.added)
            << c.name;
        ASSERT_EQ(fileAfter.size(), fileBefore.size() + c.added.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(fileAfter.begin() + fileBefore.size(), fileAfter.end()),
                  c.added)
            << c.name;
        EXPECT_EQ(window->statusLine.text(), c.statusAfter) << c.name;
    }
}

TEST_F(AppDebugWindow, WithTheWindowClosedADebugTextChangesNothing) {
    // The debug window was opened by the start, so this toggle closes it and takes the check mark
    // off its menu item.
    window->toggleDebugWindow();
    ASSERT_EQ(window->debugWindow.load(), nullptr);
    EXPECT_FALSE(window->menuBar.isItemChecked(1055));
    std::string fileBefore = appReadFile("ZOTRA.LOG");
    window->log(std::nullopt, "nobody hears this");
    EXPECT_EQ(appReadFile("ZOTRA.LOG"), fileBefore);
    EXPECT_EQ(window->statusLine.text(), "");
    // The status line is independent of the debug window: the status is shown, while neither text
    // reaches the file.
    window->log("Shown anyway.", "but not logged");
    EXPECT_EQ(window->statusLine.text(), "Shown anyway.");
    EXPECT_EQ(appReadFile("ZOTRA.LOG"), fileBefore);
}

TEST_F(AppDebugWindow, EscClearsTheListButTheFileKeepsEveryLine) {
    window->log(std::nullopt, "kept in the file");
    IKeyboardEvent esc(&debug(), IKeyboardEvent::esc, 0, false, false, false, false);
    EXPECT_TRUE(debug().dispatch(esc));
    // The notice about the clearing goes to the file but does not stay in the list, which ends up
    // empty.
    EXPECT_EQ(debug().listBox.count(), 0u);
    std::vector<std::string> lines = fileLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "kept in the file");
    EXPECT_EQ(lines.back(), "(clearing debug log window)");

    // Passing true as the fourth argument makes this the release of the key. Only the press may
    // clear, or each Esc would write the notice twice.
    IKeyboardEvent escReleased(&debug(), IKeyboardEvent::esc, 0, true, false, false, false);
    debug().dispatch(escReleased);
    EXPECT_EQ(fileLines().back(), "(clearing debug log window)");
    EXPECT_EQ(fileLines().size(), lines.size());
}

TEST_F(AppDebugWindow, EscTypedInTheListClearsIt) {
    debug().listBox.setFocus();
    // The key goes to the list box, which has the focus, and not to the frame as in the test
    // above, so it has to find its way up to the debug window.
    ITestSupport::typeKey(debug().listBox, IKeyboardEvent::esc, 0, false, false, false);
    ASSERT_TRUE(ITestSupport::processEventsUntil([&] { return debug().listBox.count() == 0; }));
    EXPECT_EQ(fileLines().back(), "(clearing debug log window)");
}

TEST_F(AppDebugWindow, TabAndBacktabAreTakenOtherKeysAreNot) {
    for (auto key : {IKeyboardEvent::tab, IKeyboardEvent::backTab}) {
        IKeyboardEvent press(&debug(), key, 0, false, false, false, false);
        // The debug window is a key handler and a command handler, and both bases have
        // dispatchHandlerEvent. The reference picks the one for keys.
        KeyHandlerBase& handler = debug();
        // True means the key is used up here and goes no further.
        EXPECT_TRUE(handler.dispatchHandlerEvent(press)) << key;
    }
    IKeyboardEvent other(&debug(), IKeyboardEvent::f5, 0, false, false, false, false);
    KeyHandlerBase& handler = debug();
    EXPECT_FALSE(handler.dispatchHandlerEvent(other));
}

TEST_F(AppDebugWindow, SystemMenuCloseGoesThroughItem1055AndSavesThePosition) {
    debug().moveSizeTo(IRectangle(30, 40, 330, 240));
    ICommandEvent close(IEvent(&debug(), IEvent::systemCommand, SC_CLOSE, 0ul));
    CommandHandlerBase& handler = debug();
    EXPECT_TRUE(handler.dispatchHandlerEvent(close));
    ASSERT_TRUE(appWaitUntil([&] { return window->debugWindow.load() == nullptr; }));
    EXPECT_FALSE(window->menuBar.isItemChecked(1055));
    IProfile profile("zotra.ini");
    EXPECT_EQ(profile.integerWithKey("x1", "Debug Window"), 30);
    EXPECT_EQ(profile.integerWithKey("y1", "Debug Window"), 40);
    EXPECT_EQ(profile.integerWithKey("x2", "Debug Window"), 330);
    EXPECT_EQ(profile.integerWithKey("y2", "Debug Window"), 240);
}

TEST_F(AppDebugWindow, ReopeningStartsTheFileAfreshAndRestoresThePosition) {
    window->log(std::nullopt, "from the first opening");
    // Closes the window before the profile is changed, since closing stores corners of its own and
    // would overwrite those below.
    window->toggleDebugWindow();
    // Reversed corners give the same window.
    window->profile.addOrReplaceElementWithKey("x1", 330L, "Debug Window");
    window->profile.addOrReplaceElementWithKey("y1", 240L, "Debug Window");
    window->profile.addOrReplaceElementWithKey("x2", 30L, "Debug Window");
    window->profile.addOrReplaceElementWithKey("y2", 40L, "Debug Window");
    window->toggleDebugWindow();
    ASSERT_NE(window->debugWindow.load(), nullptr);
    EXPECT_TRUE(window->menuBar.isItemChecked(1055));
    // The smaller value of each pair becomes left or bottom: x1 = 330 and x2 = 30 give a window
    // from 30 to 330.
    EXPECT_EQ(debug().rect(), IRectangle(30, 40, 330, 240));
    std::vector<std::string> lines = fileLines();
    // Just the five header lines are left, so the line from the first opening is gone from the
    // file.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "Debug information is logged to \"ZOTRA.LOG\"");
    EXPECT_EQ(listLines(), lines);
}

TEST_F(AppDebugWindow, LinesFromAnotherThreadArriveInOrder) {
    unsigned long before = debug().listBox.count();
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i)
            window->log(std::nullopt, "line " + std::to_string(i));
    });
    writer.join();
    ASSERT_TRUE(appWaitUntil([&] { return debug().listBox.count() == before + 50; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(debug().listBox.itemText(before + i), "line " + std::to_string(i));
}

TEST_F(AppDebugWindow, ALineFromAnotherThreadReachesTheFileWhileTheMainThreadIsBusy) {
    std::thread writer([&] { window->log(std::nullopt, "...the line before the crash"); });
    writer.join();
    // The main thread runs no events meanwhile, as when it is stuck or the process dies.
    bool inFile = false;
    // Tries for about 20 seconds, 2000 times 10 milliseconds. It reads the file in a plain loop,
    // because appRunMainLoopUntil would run events and so hide a line that needs the main thread
    // to be written.
    for (int i = 0; i < 2000 && !inFile; ++i) {
        std::vector<std::string> lines = fileLines();
        inFile = !lines.empty() && lines.back() == "...the line before the crash";
        if (!inFile)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(inFile);
}

// A line goes to the file at once, not when the main thread gets round to it or the file closes.
// The two seconds are a margin for a loaded machine, not a speed target.
TEST(AppDebugWindowCrash, ALineLoggedJustBeforeACrashIsInTheFile) {
    // The child process that crashes runs this test again from the start: it finds the
    // directory to work in through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::unique_ptr<AppWorkingDirectory> directory;
    if (const char* given = std::getenv("ZOTRA_TEST_CRASH_DIRECTORY")) {
        std::filesystem::current_path(given);
    } else {
        directory = std::make_unique<AppWorkingDirectory>();
        ::setenv("ZOTRA_TEST_CRASH_DIRECTORY", directory->path().c_str(), 1);
    }
    EXPECT_EXIT(
        {
            MainWindow window;
            if (!appWaitUntil([&] { return window.startUpFinished(); }) ||
                !appWaitForLogLine("-> running connection thread message loop"))
                std::_Exit(1);
            std::thread camera([&] { window.log(std::nullopt, "...the last line"); });
            camera.join();
            // The main thread is busy elsewhere until the end.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    ::unsetenv("ZOTRA_TEST_CRASH_DIRECTORY");
    const std::vector<std::string> lines = appCrLfLines(appReadFile("ZOTRA.LOG"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "...the last line");
}

TEST(AppDebugWindowFile, ALogFileThatCannotBeOpenedIsNamedInTheHeader) {
    AppWorkingDirectory directory;
    std::filesystem::create_directory("ZOTRA.LOG");
    auto window = std::make_unique<MainWindow>();
    ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    DebugWindow* debug = window->debugWindow.load();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->logFile, NULLHANDLE);
    ASSERT_GE(debug->listBox.count(), 5u);
    EXPECT_EQ(debug->listBox.itemText(2), "WARNING: could not open the debug file \"ZOTRA.LOG\"");
    window->log(std::nullopt, "still listed");
    EXPECT_EQ(debug->listBox.itemText(debug->listBox.count() - 1), "still listed");
}

} // namespace
