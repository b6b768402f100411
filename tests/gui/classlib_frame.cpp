// A frame's rectangle, restore rectangle and moveSizeTo in bottom-left desktop coordinates,
// in each window state; the decorations its style asks for.

#include "IFrameWindow.h"
#include "ITestSupport.h"

#include <gtest/gtest.h>

namespace {

struct State {
    const char* name;
    bool minimized;
    bool maximized;
};

class ClasslibFrame : public ::testing::TestWithParam<State> {};

TEST(ClasslibFrameStyle, AFrameHasTheButtonsAndTheListEntryItsStyleNamesAndNoOthers) {
    IFrameWindow full("full frame", 7301);
    ITestSupport::FrameLook look = ITestSupport::frameLook(full);
    EXPECT_TRUE(look.titleBar);
    EXPECT_TRUE(look.systemMenu);
    EXPECT_TRUE(look.minimizeButton);
    EXPECT_TRUE(look.maximizeButton);
    EXPECT_TRUE(look.listed);

    IFrameWindow small(7302, IWindow::desktopWindow(), &full, IRectangle(),
                       IFrameWindow::titleBar | IFrameWindow::systemMenu |
                           IFrameWindow::minimizeButton | IFrameWindow::sizingBorder,
                       "no maximize button, not listed");
    look = ITestSupport::frameLook(small);
    EXPECT_TRUE(look.titleBar);
    EXPECT_TRUE(look.systemMenu);
    EXPECT_TRUE(look.minimizeButton);
    EXPECT_FALSE(look.maximizeButton);
    EXPECT_FALSE(look.listed);
}

TEST_P(ClasslibFrame, RectRestoreRectAndMoveSizeToRoundTrip) {
    const State state = GetParam();
    IFrameWindow frame("frame test", 7300);
    const IRectangle desktop = IWindow::desktopWindow()->rect();
    ASSERT_GT(desktop.height(), 300);
    const IRectangle first(40, 30, 340, 230); // bottom 30: near the bottom of the screen
    frame.moveSizeTo(first);
    frame.show();
    ITestSupport::processEvents();
    EXPECT_EQ(frame.rect(), first);
    EXPECT_EQ(frame.restoreRect(), first);

    ITestSupport::setWindowState(frame, state.minimized, state.maximized);
    EXPECT_EQ(frame.isMinimized(), state.minimized);
    EXPECT_EQ(frame.isMaximized(), state.maximized);
    // The rectangle to return to stays put while the frame is minimized or maximized.
    EXPECT_EQ(frame.restoreRect(), first);
    if (state.maximized) {
        EXPECT_GT(frame.rect().height(), first.height()); // the screen, less any frame
    }
    if (!state.minimized && !state.maximized) {
        EXPECT_EQ(frame.rect(), first);
    }

    // Moving in this state sets where the frame returns to.
    const IRectangle second(100, 200, 420, 440);
    frame.moveSizeTo(second);
    ITestSupport::processEvents();
    EXPECT_EQ(frame.restoreRect(), second);
    if (!state.minimized && !state.maximized) {
        EXPECT_EQ(frame.rect(), second);
    }

    ITestSupport::setWindowState(frame, false, false);
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_FALSE(frame.isMaximized());
    EXPECT_EQ(frame.rect(), second);
    EXPECT_EQ(frame.restoreRect(), second);

    // Bottom-left: the top edge lies that far from the screen's top in Qt's terms.
    ITestSupport::Pixels pixels = ITestSupport::grabWindow(frame);
    EXPECT_EQ(pixels.width, second.width());
    EXPECT_EQ(pixels.height, second.height());
}

INSTANTIATE_TEST_SUITE_P(States, ClasslibFrame,
                         ::testing::Values(State{"normal", false, false},
                                           State{"minimized", true, false},
                                           State{"maximized", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClasslibFrameCoordinates, SizeToKeepsTheBottomLeftCorner) {
    IFrameWindow frame("frame test", 7301);
    frame.moveSizeTo(IRectangle(10, 20, 210, 170));
    frame.sizeTo(ISize(300, 100));
    EXPECT_EQ(frame.rect(), IRectangle(10, 20, 310, 120));
    frame.moveTo(IPoint(0, 0));
    EXPECT_EQ(frame.rect(), IRectangle(0, 0, 300, 100));
}

} // namespace
