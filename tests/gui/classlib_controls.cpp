// Controls the status area is made of: the latching button and its click, the entry field's
// limit, the progress arm past the last tick, and fly-over texts.

#include "CommandHandlerBase.h"
#include "FlyOverTextControl.h"
#include "ICustomButton.h"
#include "IEntryField.h"
#include "IFlyOverHelpHandler.h"
#include "IFrameWindow.h"
#include "IMultiCellCanvas.h"
#include "IProgressIndicator.h"
#include "IResourceLibrary.h"
#include "ITestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Recorder : public CommandHandlerBase {
public:
    struct Seen {
        unsigned long id;
        bool latchedThen;
    };
    ICustomButton* button = nullptr;
    std::vector<Seen> seen;

protected:
    bool command(ICommandEvent& event) override {
        seen.push_back({event.commandId(), button && button->latchState()});
        return true;
    }
};

class ClasslibControls : public ::testing::Test {
protected:
    IFrameWindow frame{"controls test", 7500};
    IMultiCellCanvas canvas{7501, &frame, &frame};
    ICustomButton button{1006, &canvas, &canvas};
    IEntryField status{1005, &canvas, &canvas};
    IProgressIndicator progress{1003, &canvas, &canvas, IRectangle(), 10, 0, 10, 0};
    Recorder recorder;

    void SetUp() override {
        canvas.addToCell(&progress, 1, 1).addToCell(&status, 2, 1).addToCell(&button, 3, 1);
        frame.setClient(&canvas);
        recorder.button = &button;
        recorder.handleEventsFor(&frame);
        frame.show();
    }
    void TearDown() override { recorder.stopHandlingEventsFor(&frame); }
};

TEST_F(ClasslibControls, AClickByProgramTogglesALatchableButtonFirstAndReachesTheFrame) {
    button.setText("3");
    button.setLatchable();
    button.click();
    ITestSupport::processEvents();
    EXPECT_TRUE(button.latchState());
    button.clearLatchable();
    button.click(); // not latchable any more: the latch stays, the click still counts
    ITestSupport::processEvents();
    EXPECT_TRUE(button.latchState());
    button.releaseLatch();
    EXPECT_FALSE(button.latchState());
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].id, 1006u);
    EXPECT_TRUE(recorder.seen[0].latchedThen);
    EXPECT_EQ(recorder.seen[1].id, 1006u);
}

TEST_F(ClasslibControls, TheEntryFieldCutsAtItsLimitAndCanBeReadOnly) {
    status.setLimit(5);
    status.setText("Connection established.");
    EXPECT_EQ(status.text(), "Conne");
    EXPECT_EQ(status.limit(), 5u);
    status.disableDataUpdate();
    EXPECT_FALSE(status.isWriteable());
}

TEST_F(ClasslibControls, TheArmStopsAtTheLastTick) {
    progress.selectScale(IProgressIndicator::scale2);
    for (auto [tick, arm] :
         {std::pair{0ul, 0ul}, {5ul, 5ul}, {9ul, 9ul}, {10ul, 9ul}, {42ul, 9ul}}) {
        progress.moveArmToTick(tick);
        EXPECT_EQ(progress.armTickOffset(), arm) << tick;
    }
    progress.setTickLength(2);
    progress.setTickLength(4, 3);
    EXPECT_EQ(progress.tickLength(0), 2u);
    EXPECT_EQ(progress.tickLength(4), 3u);
}

TEST_F(ClasslibControls, FlyOverTextsComeFromTheStringTableUnlessSet) {
    IResourceLibrary::addString(1006, "items remaining in the camera queue");
    FlyOverTextControl flyText(0, &frame);
    IFlyOverHelpHandler help(&flyText, 1, 1);
    help.handleEventsFor(&canvas);
    EXPECT_EQ(help.flyText(button), "items remaining in the camera queue");
    EXPECT_EQ(help.flyText(status), "");
    help.setFlyText(button, "click to purge all items in the camera queue");
    EXPECT_EQ(help.flyText(button), "click to purge all items in the camera queue");
    help.removeFlyText(button);
    EXPECT_EQ(help.flyText(button), "items remaining in the camera queue");
    help.stopHandlingEventsFor(&canvas);
}

} // namespace
