// Window positions on a desktop of two screens: a frame stored on the second screen comes back
// there, and one stored where no screen is comes back on the primary screen. The same for the
// main window, the debug log window and the options notebook.

#include "AppTestSupport.h"
#include "DebugWindow.h"
#include "ICommandEvent.h"
#include "IMessageBox.h"
#include "ITestSupport.h"
#include "MainWindow.h"
#include "OptionsWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Two screens side by side, tops aligned; the second is the taller one. The platform reads this
// when the first window is made, so it is in place before any test runs.
const bool twoScreens = [] {
    const std::string config = std::filesystem::temp_directory_path() /
                               ("zotra-two-screens-" + std::to_string(::getpid()) + ".json");
    std::ofstream(config)
        << R"({"screens": [{"name": "primary", "x": 0, "y": 0, "width": 1024, "height": 768},)"
        << R"( {"name": "second", "x": 1024, "y": 0, "width": 1280, "height": 1024}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    return true;
}();

// In desktop coordinates (origin bottom left of the primary screen).
const IRectangle primaryScreen(0, 0, 1024, 768);
const IRectangle secondScreen(1024, -256, 2304, 768);

std::string section(const std::string& application, const IRectangle& r) {
    return "[" + application + "]\nx1=" + std::to_string(r.left()) +
           "\ny1=" + std::to_string(r.bottom()) + "\nx2=" + std::to_string(r.right()) +
           "\ny2=" + std::to_string(r.top()) + "\n";
}

std::string text(const IRectangle& r) {
    return "(" + std::to_string(r.left()) + ", " + std::to_string(r.bottom()) + ") - (" +
           std::to_string(r.right()) + ", " + std::to_string(r.top()) + ")";
}

bool inside(const IRectangle& inner, const IRectangle& outer) {
    return inner.left() >= outer.left() && inner.right() <= outer.right() &&
           inner.bottom() >= outer.bottom() && inner.top() <= outer.top();
}

struct OpenWindows {
    std::unique_ptr<MainWindow> main;
    IRectangle mainRect, debugRect, optionsRect;
};

// Starts the program with the three stored rectangles, opens the options notebook and notes
// where each window came up.
OpenWindows openAll(const IRectangle& stored) {
    appWriteFile("zotra.ini", section("ZOTRA Main Window", stored) + "debug=1\n" +
                                  section("Debug Window", stored) +
                                  section("Options Window", stored));
    // Without a help file the notebook says so in a box; this answers it.
    IMessageBox::setTestHook([](const IMessageBox::Shown&) { return IMessageBox::ok; });
    OpenWindows windows;
    windows.main = std::make_unique<MainWindow>();
    EXPECT_TRUE(appWaitUntil([&] { return windows.main->startUpFinished(); }));
    ICommandEvent options(IEvent(windows.main.get(), IEvent::command, 1053ul, 0ul));
    windows.main->command(options);
    ITestSupport::processEvents();
    windows.mainRect = windows.main->rect();
    if (DebugWindow* debug = windows.main->debugWindow.load())
        windows.debugRect = debug->rect();
    if (windows.main->optionsWindow)
        windows.optionsRect = windows.main->optionsWindow->rect();
    return windows;
}

void closeAll(OpenWindows& windows) {
    delete windows.main->optionsWindow;
    windows.main->optionsWindow = nullptr;
    ITestSupport::processEvents();
    windows.main.reset();
    IMessageBox::clearTestHook();
}

TEST(AppWindowPositions, TheDesktopHasTwoScreens) {
    ASSERT_TRUE(twoScreens);
    AppWorkingDirectory directory;
    OpenWindows windows = openAll(IRectangle(100, 100, 700, 500));
    EXPECT_EQ(text(windows.mainRect), text(IRectangle(100, 100, 700, 500)));
    closeAll(windows);
}

TEST(AppWindowPositions, AWindowStoredOnTheSecondScreenComesBackThere) {
    AppWorkingDirectory directory;
    const IRectangle stored(1300, -200, 2000, 400);
    ASSERT_TRUE(inside(stored, secondScreen));
    OpenWindows windows = openAll(stored);
    EXPECT_EQ(text(windows.mainRect), text(stored));
    EXPECT_EQ(text(windows.debugRect), text(stored));
    EXPECT_EQ(text(windows.optionsRect), text(stored));
    closeAll(windows);
}

TEST(AppWindowPositions, AWindowStoredWhereNoScreenIsComesBackOnThePrimaryScreen) {
    for (const IRectangle& stored :
         {IRectangle(100000, 100000, 100600, 100400), IRectangle(-90000, -90000, -89400, -89600),
          // below the primary screen, beside the taller second one: in the gap
          IRectangle(100, -250, 700, -20)}) {
        AppWorkingDirectory directory;
        OpenWindows windows = openAll(stored);
        EXPECT_TRUE(inside(windows.mainRect, primaryScreen))
            << text(stored) << " came back at " << text(windows.mainRect);
        EXPECT_TRUE(inside(windows.debugRect, primaryScreen))
            << text(stored) << " came back at " << text(windows.debugRect);
        EXPECT_TRUE(inside(windows.optionsRect, primaryScreen))
            << text(stored) << " came back at " << text(windows.optionsRect);
        EXPECT_EQ(windows.debugRect.size(), stored.size()) << text(stored);
        closeAll(windows);
    }
}

} // namespace
