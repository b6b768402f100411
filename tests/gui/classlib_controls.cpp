// Controls the status area is made of: the latching button and its click, the entry field's
// limit and the texts other threads give it, the progress arm past the last tick, and fly-over
// texts.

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

#include "IApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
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

// A worker writing a read-only field many times a second (a transfer's byte count): every
// text is the field's text the moment it is written, the screen catches up with the latest,
// and the worker never waits for the main thread.
class PacedEntryField : public ClasslibControls {
protected:
    IEntryField line{1007, &canvas, &canvas, IRectangle(),
                     IWindow::visible | IEntryField::readOnly | IEntryField::margin};

    void SetUp() override {
        ClasslibControls::SetUp();
        canvas.addToCell(&line, 2, 2);
    }
    // Runs the main loop for a while, so that a text held back must have reached the screen.
    static void letTheScreenCatchUp() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        ITestSupport::processEventsUntil([&] { return std::chrono::steady_clock::now() >= until; });
    }
    // Writes from a thread of its own while the main thread is not looking at its queue.
    void writeFromWorker(IEntryField& field, int count, std::vector<std::string>* readBack) {
        std::thread([&] {
            for (int i = 0; i < count; ++i) {
                field.setText("Transfered " + std::to_string(i * 512) + " of 1048576 bytes.");
                if (readBack != nullptr)
                    readBack->push_back(field.text());
            }
        }).join();
    }
};

TEST_F(PacedEntryField, EveryTextIsTheFieldsAtOnceAndTheScreenShowsTheLatest) {
    std::vector<std::string> readBack;
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            const std::string text = "Transfered " + std::to_string(i * 512) + " of 1048576 bytes.";
            line.setText(text);
            readBack.push_back(line.text() == text ? "same" : line.text());
        }
    });
    // The worker's text() calls come to this thread; serve them until it is done.
    std::atomic<bool> done{false};
    std::thread joiner([&] {
        worker.join();
        done = true;
    });
    ITestSupport::processEventsUntil([&] { return done.load(); });
    joiner.join();
    EXPECT_EQ(std::vector<std::string>(300, "same"), readBack);
    EXPECT_EQ(line.text(), "Transfered 153088 of 1048576 bytes.");
    letTheScreenCatchUp();
    EXPECT_EQ(ITestSupport::shownText(line), "Transfered 153088 of 1048576 bytes.");
}

TEST_F(PacedEntryField, AWorkersBurstIsShownOnceAndCutAtTheLimit) {
    line.setLimit(20);
    writeFromWorker(line, 50, nullptr); // the main thread's queue is not served meanwhile
    EXPECT_EQ(line.text(), "Transfered 25088 of ");
    EXPECT_EQ(ITestSupport::shownText(line), "");
    ITestSupport::processEvents();
    EXPECT_EQ(ITestSupport::shownText(line), "Transfered 25088 of ");
}

TEST_F(PacedEntryField, TheMainThreadsLaterTextIsNotOverwrittenByAHeldBackOne) {
    line.setText("Connecting..."); // shown: the worker's next text is held back
    writeFromWorker(line, 3, nullptr);
    ITestSupport::processEvents();
    line.setText("");
    EXPECT_EQ(line.text(), "");
    letTheScreenCatchUp();
    EXPECT_EQ(ITestSupport::shownText(line), "");
    EXPECT_EQ(line.text(), "");
}

TEST_F(PacedEntryField, BecomingWriteableShowsAHeldBackTextFirstAndWriteableFieldsAreNotHeld) {
    line.setText("Connecting...");
    writeFromWorker(line, 2, nullptr);
    ITestSupport::processEvents();
    line.enableDataUpdate();
    EXPECT_EQ(ITestSupport::shownText(line), "Transfered 512 of 1048576 bytes.");

    // Writeable: a worker's text is on the screen when setText returns.
    std::string shownAfterWrite;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        line.setText("typed by the program");
        IApplication::callOnMainThread([&] { shownAfterWrite = ITestSupport::shownText(line); });
        done = true;
    });
    ITestSupport::processEventsUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(shownAfterWrite, "typed by the program");
}

// Entry-field panels are drawn once per size and state and then copied: each state must still
// get a look of its own, and coming back to a state must give its look back exactly.
TEST_F(ClasslibControls, AnEntryFieldsPanelFollowsItsStateAndSize) {
    status.setText("same text throughout");
    // The top two rows: frame only, never text or cursor.
    auto look = [&] {
        ITestSupport::processEvents();
        ITestSupport::Pixels pixels = ITestSupport::grabWindow(status);
        pixels.argb.resize(static_cast<std::size_t>(pixels.width) * 2);
        return pixels;
    };
    const ITestSupport::Pixels enabled = look();
    status.disable();
    const ITestSupport::Pixels disabled = look();
    status.setFocus();
    status.enable();
    status.setFocus();
    const ITestSupport::Pixels focused = look();
    button.setFocus();
    status.sizeTo(ISize(status.size().width() + 40, status.size().height()));
    const ITestSupport::Pixels wider = look();
    status.sizeTo(ISize(status.size().width() - 40, status.size().height()));
    const ITestSupport::Pixels again = look();

    ASSERT_GT(enabled.width, 0);
    EXPECT_TRUE(enabled.argb != disabled.argb) << "disabled looks enabled";
    EXPECT_TRUE(enabled.argb != focused.argb) << "focus does not show";
    EXPECT_EQ(wider.width, enabled.width + 40);
    EXPECT_TRUE(enabled.argb == again.argb) << "the first look did not come back";
}
