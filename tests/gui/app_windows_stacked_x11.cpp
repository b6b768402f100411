// The program's windows as a real window system stacks them (an X server; the offscreen platform
// keeps no stacking order): which window stands in front where they overlap.

#include "AppTestSupport.h"
#include "DebugWindow.h"
#include "ITestInput.h"
#include "ITestSupport.h"
#include "MainWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

IPoint middleOf(const IRectangle& rect) {
    return IPoint(rect.left() + rect.width() / 2, rect.bottom() + rect.height() / 2);
}

bool inside(const IRectangle& rect, const IPoint& point) {
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.bottom() &&
           point.y() < rect.top();
}

TEST(AppWindowsStacked, OnTheFirstRunTheDebugLogStandsInFrontOfTheMainWindow) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    ASSERT_EQ(std::string(platform ? platform : ""), "xcb") << "needs an X server to stack on";
    AppWorkingDirectory directory;
    auto window = std::make_unique<MainWindow>();
    window->setFocus();
    ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    DebugWindow* debug = window->debugWindow.load();
    ASSERT_NE(debug, nullptr);

    // Both where the first run puts them, with their own sizes, and overlapping.
    EXPECT_EQ(debug->rect().size(), ISize(200, 200));
    ISize firstRun(window->clientCanvas.minimumSize().width() +
                       window->statusCanvas.minimumSize().width() + 20,
                   window->clientCanvas.minimumSize().height() +
                       window->statusCanvas.minimumSize().height() + 75);
    EXPECT_EQ(window->rect().size(), firstRun);
    const IPoint debugMiddle = middleOf(debug->rect());
    ASSERT_TRUE(inside(window->rect(), debugMiddle)) << "the windows do not overlap";

    EXPECT_TRUE(ITestSupport::processEventsUntil(
        [&] { return ITestSupport::frameInFrontAt(debugMiddle) == debug; }, 300))
        << "the main window covers the debug log";
    // Where only the main window is, it is what shows.
    IRectangle main = window->rect();
    IPoint mainOnly(main.right() - 2, main.bottom() + 2);
    ASSERT_FALSE(inside(debug->rect(), mainOnly));
    EXPECT_EQ(ITestSupport::frameInFrontAt(mainOnly), window.get());
}

} // namespace
