// The main window under the offscreen platform: first run, the position in the profile, the
// close, and the profiles that stop the start.

#include "AppTestSupport.h"
#include "DebugWindow.h"
#include "ICommandEvent.h"
#include "IException.h"
#include "ITestSupport.h"
#include "MainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// Calls the handler for the close command directly and passes on its result. The tests expect
// false, with the position stored and the window hidden by then.
bool closeBySystemMenu(MainWindow& window) {
    ICommandEvent close(IEvent(&window, IEvent::systemCommand, SC_CLOSE, 0ul));
    return window.systemCommand(close);
}

// Builds the main window's section with all five keys, because a section that is present but lacks
// one stops the start. The corners are written as given, in either order.
std::string mainWindowSection(long x1, long y1, long x2, long y2, long debug) {
    return "[ZOTRA Main Window]\nx1=" + std::to_string(x1) + "\ny1=" + std::to_string(y1) +
           "\nx2=" + std::to_string(x2) + "\ny2=" + std::to_string(y2) +
           "\ndebug=" + std::to_string(debug) + "\n";
}

TEST(AppMainWindow, FirstRunShowsTheFrameAndTheDebugLog) {
    AppWorkingDirectory directory;
    auto window = std::make_unique<MainWindow>();

    EXPECT_EQ(window->title(), "ZOTRA for OS/2");
    EXPECT_TRUE(window->hasIcon());
    EXPECT_TRUE(window->isVisible());
    for (unsigned long item = 1050; item <= 1065; ++item)
        EXPECT_FALSE(window->menuBar.isItemEnabled(item)) << item;
    EXPECT_EQ(window->container.columnCount(), 5u);
    EXPECT_EQ(window->imageColumn.headingText(), "Image");
    EXPECT_EQ(window->nameColumn.headingText(), "Name");
    EXPECT_EQ(window->sizeColumn.headingText(), "Size");
    EXPECT_EQ(window->dateColumn.headingText(), "Date");
    EXPECT_EQ(window->timeColumn.headingText(), "Time");
    EXPECT_EQ(window->imageColumn.displayWidth(), 96u);
    EXPECT_TRUE(window->progressIndicator.isVisible());
    EXPECT_EQ(window->progressIndicator.numberOfTicks(IProgressIndicator::scale2), 10u);
    EXPECT_EQ(window->statusLine.text(), "Loading...");
    EXPECT_EQ(window->queueButton.text(), "0");
    EXPECT_FALSE(window->queueButton.latchState());
    EXPECT_EQ(window->statusLine.limit(), 50u);
    EXPECT_EQ(theMainWindow.load(), window.get());

    ISize expected(window->clientCanvas.minimumSize().width() +
                       window->statusCanvas.minimumSize().width() + 20,
                   window->clientCanvas.minimumSize().height() +
                       window->statusCanvas.minimumSize().height() + 75);
    EXPECT_EQ(window->rect().size(), expected);

    DebugWindow* debug = window->debugWindow.load();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->title(), "ZOTRA for OS/2 - Debug Log");
    EXPECT_TRUE(debug->isVisible());
    EXPECT_TRUE(window->menuBar.isItemChecked(1055));

    ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    EXPECT_EQ(window->statusLine.text(), "");
    EXPECT_TRUE(window->menuBar.isItemEnabled(1050));
    EXPECT_FALSE(window->menuBar.isItemEnabled(1051));
    for (unsigned long item :
         {1052ul, 1057ul, 1058ul, 1059ul, 1060ul, 1061ul, 1062ul, 1063ul, 1064ul, 1065ul})
        EXPECT_FALSE(window->menuBar.isItemEnabled(item)) << item;
    for (unsigned long item : {1053ul, 1054ul, 1055ul, 1056ul})
        EXPECT_TRUE(window->menuBar.isItemEnabled(item)) << item;
    for (const auto& available : window->settings.comPortAvailable)
        EXPECT_EQ(available, 1);

    // The start-up thread's last line: the ones before it are in the file once it is.
    ASSERT_TRUE(appWaitForLogLine("application ready to run; enabling menu bar"));
    std::string log = appReadFile(directory.path() / "ZOTRA.LOG");
    std::string header = "ZOTRA for OS/2, v1.0a (2026 December 21)\r\n"
                         "\r\n"
                         "Debug information is logged to \"ZOTRA.LOG\"\r\n"
                         "Debug log:\r\n"
                         "\r\n";
    ASSERT_EQ(log.substr(0, header.size()), header);
    std::vector<std::string> expectedTail{"showing main window",
                                          "starting new thread for the camera connection",
                                          "starting new thread to find available COM ports",
                                          "serial port auto-detect disabled; tagging all ports "
                                          "as available",
                                          "",
                                          "application ready to run; enabling menu bar"};
    std::vector<std::string> lines = appCrLfLines(log.substr(header.size()));
    // The camera thread writes its own lines in between, at its own pace: the main window's and
    // the start-up thread's lines keep their order among them.
    std::vector<std::string> mainLines;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(mainLines),
                 [](auto& line) { return line.rfind("-> ", 0) != 0; });
    EXPECT_EQ(mainLines, expectedTail);
    EXPECT_EQ(log.back(), '\n');
}

TEST(AppMainWindow, TheMenuBarCarriesResource1000AndF11ReachesTheDebugWindowCommand) {
    AppWorkingDirectory directory;
    auto window = std::make_unique<MainWindow>();
    struct Item {
        unsigned long id;
        const char* text;
    };
    for (const Item& item :
         {Item{1050, "~Connect\tF2"}, Item{1051, "~Disconnect\tF3"},
          Item{1057, "~Retrieve thumbnail "}, Item{1058, "~Colour\tF5"},
          Item{1059, "~Grayscale\tF6"}, Item{1052, "~Transfer\tF4"}, Item{1060, "~Select"},
          Item{1061, "~All\tAlt+A"}, Item{1062, "~None\tAlt+N"}, Item{1063, "~Toggle\tAlt+T"},
          Item{1064, "D~elete\tDel"}, Item{1065, "~Purge items\tAlt+P"},
          Item{1053, "~Options\tAlt+O"}, Item{1054, "Sa~ve options\tAlt+V"},
          Item{1055, "~Debug window\tF11"}, Item{1056, "~About\tF12"}}) {
        EXPECT_TRUE(window->menuBar.containsItem(item.id)) << item.id;
        EXPECT_EQ(window->menuBar.itemText(item.id), item.text) << item.id;
    }
    ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    ASSERT_NE(window->debugWindow.load(), nullptr);
    window->setFocus();
    ITestSupport::typeKey(*window, IKeyboardEvent::f11, 0, false, false, false);
    EXPECT_TRUE(
        ITestSupport::processEventsUntil([&] { return window->debugWindow.load() == nullptr; }));
    EXPECT_FALSE(window->menuBar.isItemChecked(1055));
}

// Two opposite corners in either order, as the profile may hold them.
struct StoredRectangle {
    const char* name;
    long x1, y1, x2, y2;
};

class AppMainWindowPosition : public ::testing::TestWithParam<StoredRectangle> {};

TEST_P(AppMainWindowPosition, CloseStoresTheRectangleAndTheNextStartRestoresIt) {
    AppWorkingDirectory directory;
    const StoredRectangle& stored = GetParam();
    appWriteFile("zotra.ini", mainWindowSection(stored.x1, stored.y1, stored.x2, stored.y2, 0));
    IRectangle ordered(std::min(stored.x1, stored.x2), std::min(stored.y1, stored.y2),
                       std::max(stored.x1, stored.x2), std::max(stored.y1, stored.y2));
    {
        auto window = std::make_unique<MainWindow>();
        EXPECT_EQ(window->rect(), ordered);
        EXPECT_EQ(window->debugWindow.load(), nullptr);
        EXPECT_FALSE(window->menuBar.isItemChecked(1055));
        ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
        EXPECT_FALSE(closeBySystemMenu(*window));
        EXPECT_FALSE(window->isVisible());
    }
    EXPECT_EQ(appStoredRectangle("ZOTRA Main Window"), ordered);
    IProfile profile("zotra.ini");
    EXPECT_EQ(profile.integerWithKey("debug", "ZOTRA Main Window"), 0);
    EXPECT_FALSE(std::filesystem::exists("ZOTRA.LOG"));

    auto again = std::make_unique<MainWindow>();
    EXPECT_EQ(again->rect(), ordered);
    ASSERT_TRUE(appWaitUntil([&] { return again->startUpFinished(); }));
}

INSTANTIATE_TEST_SUITE_P(Corners, AppMainWindowPosition,
                         ::testing::Values(StoredRectangle{"ordered", 40, 30, 640, 470},
                                           StoredRectangle{"reversedX", 640, 30, 40, 470},
                                           StoredRectangle{"reversedY", 40, 470, 640, 30},
                                           StoredRectangle{"reversedBoth", 640, 470, 40, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppMainWindow, ClosingWithTheDebugWindowOpenStoresDebugAndClosesIt) {
    AppWorkingDirectory directory;
    appWriteFile("zotra.ini", mainWindowSection(40, 30, 640, 470, 7));
    auto window = std::make_unique<MainWindow>();
    ASSERT_NE(window->debugWindow.load(), nullptr);
    ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    EXPECT_FALSE(closeBySystemMenu(*window));
    EXPECT_EQ(window->debugWindow.load(), nullptr);
    EXPECT_FALSE(window->menuBar.isItemChecked(1055));
    IProfile profile("zotra.ini");
    EXPECT_EQ(profile.integerWithKey("debug", "ZOTRA Main Window"), 1);
    EXPECT_TRUE(profile.containsApplication("Debug Window"));
}

TEST(AppMainWindow, ClosingMaximizedOrMinimizedStoresTheRestoreRectangle) {
    for (bool maximized : {true, false}) {
        AppWorkingDirectory directory;
        appWriteFile("zotra.ini", mainWindowSection(40, 30, 640, 470, 0));
        auto window = std::make_unique<MainWindow>();
        ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
        if (maximized)
            window->maximize();
        else
            window->minimize();
        EXPECT_FALSE(closeBySystemMenu(*window));
        IProfile profile("zotra.ini");
        EXPECT_EQ(profile.integerWithKey("x1", "ZOTRA Main Window"), 40) << maximized;
        EXPECT_EQ(profile.integerWithKey("y1", "ZOTRA Main Window"), 30) << maximized;
        EXPECT_EQ(profile.integerWithKey("x2", "ZOTRA Main Window"), 640) << maximized;
        EXPECT_EQ(profile.integerWithKey("y2", "ZOTRA Main Window"), 470) << maximized;
    }
}

TEST(AppMainWindow, AStoredRectangleOffTheDesktopOrWithoutAreaStillShowsAUsableWindow) {
    struct Case {
        const char* name;
        long x1, y1, x2, y2;
    };
    for (const Case& stored : {Case{"far right and up", 100000, 100000, 100800, 100600},
                               Case{"far left and down", -90000, -90000, -89200, -89400},
                               Case{"no width", 50, 50, 50, 400},
                               Case{"no height", 50, 300, 500, 300}, Case{"a point", 0, 0, 0, 0}}) {
        AppWorkingDirectory directory;
        appWriteFile("zotra.ini", mainWindowSection(stored.x1, stored.y1, stored.x2, stored.y2, 0));
        auto window = std::make_unique<MainWindow>();
        IRectangle frame = window->rect();
        EXPECT_GT(frame.width(), 0) << stored.name;
        EXPECT_GT(frame.height(), 0) << stored.name;
        EXPECT_GE(frame.width(), window->minimumSize().width()) << stored.name;
        EXPECT_GE(frame.height(), window->minimumSize().height()) << stored.name;
        IWindow* desktopWindow = IWindow::desktopWindow();
        EXPECT_NE(desktopWindow, nullptr) << "the desktop window is needed to judge this";
        if (desktopWindow != nullptr) {
            IRectangle desktop = desktopWindow->rect();
            EXPECT_TRUE(frame.left() < desktop.right() && frame.right() > desktop.left() &&
                        frame.bottom() < desktop.top() && frame.top() > desktop.bottom())
                << stored.name;
        }
        ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    }
}

TEST(AppMainWindow, AProfileWithoutAKeyTheStartReadsStopsTheStartAndStaysUntouched) {
    const char* nineKeys = "[Connection Settings]\nCOM Port=1\nBAUD Rate=9600\nDirectory=.\\\n"
                           "Delete After Transfer=1\nOverwrite Duplicates=1\n"
                           "Automatically Connect=0\nTimeout=3\nExtended Buffer=0\n";
    struct Case {
        const char* name;
        std::string ini;
    };
    // A section that is missing altogether is fine, but one that is present must have each key the
    // start reads. The last case sets debug to 1, since only then is the debug window opened and
    // its section read.
    for (const Case& bad :
         {Case{"settings without Camera Type", nineKeys},
          Case{"settings group without its second key",
               std::string(nineKeys) + "Camera Type=4\nAdvanced COM Port=0\n"},
          Case{"main window without debug", "[ZOTRA Main Window]\nx1=10\ny1=10\nx2=400\ny2=300\n"},
          Case{"main window without x1", "[ZOTRA Main Window]\ny1=10\nx2=400\ny2=300\ndebug=0\n"},
          Case{"debug window without y2",
               mainWindowSection(10, 10, 400, 300, 1) + "[Debug Window]\nx1=1\ny1=1\nx2=200\n"}}) {
        AppWorkingDirectory directory;
        appWriteFile("zotra.ini", bad.ini);
        // The exception comes out of the constructor, so there is no window and no start-up to
        // wait for.
        EXPECT_THROW(MainWindow window, IAccessError) << bad.name;
        // Compares the whole text: a start that fails must not fill in the missing key or save
        // anything.
        EXPECT_EQ(appReadFile("zotra.ini"), bad.ini) << bad.name;
    }
}

} // namespace
