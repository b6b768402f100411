// The About box: one box at a time on a thread of its own, its title and two-line text, and the
// main window working on while it is shown.

#include "AppTestSupport.h"
#include "ICommandEvent.h"
#include "IMessageBox.h"
#include "ITestSupport.h"
#include "MainWindow.h"
#include "ProductInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Ids of the menu items "~About" (1056) and "~Debug window" (1055).
constexpr unsigned long aboutCommand = 1056;
constexpr unsigned long debugWindowCommand = 1055;

// Calls the window's command handler directly on the calling thread, not through the event queue,
// so whatever the handler does itself is done when this returns. A box opened on another thread
// may still be on its way, which is why the tests wait for the count.
void sendCommand(MainWindow& window, unsigned long id) {
    ICommandEvent event(IEvent(&window, IEvent::command, id, 0ul));
    window.command(event);
}

// Answers the About box on its own thread, holding each box open until the test lets it go.
// The hook shares the state, so a box still returning after the test is done finds it alive.
class HeldBoxes {
public:
    HeldBoxes() {
        IMessageBox::setTestHook([state = state_](const IMessageBox::Shown& box) {
            std::unique_lock lock(state->mutex);
            state->shown.push_back(box);
            state->changed.notify_all();
            // Waiting gives up the mutex, so count() and at() work while a box is held. The test
            // compares totals: with one box shown and released at 0 it waits, and once released is
            // 1 it returns.
            state->changed.wait(lock, [&] { return state->released >= state->shown.size(); });
            return IMessageBox::ok;
        });
    }
    // Releasing comes first so that a held box can return. The test body's HeldBoxes is gone
    // before TearDown runs, and TearDown waits for the box to close.
    ~HeldBoxes() {
        releaseAll();
        IMessageBox::clearTestHook();
    }
    std::size_t count() {
        std::lock_guard lock(state_->mutex);
        return state_->shown.size();
    }
    IMessageBox::Shown at(std::size_t index) {
        std::lock_guard lock(state_->mutex);
        return state_->shown.at(index);
    }
    void releaseAll() {
        std::lock_guard lock(state_->mutex);
        // The surplus also lets through boxes that open later: with 2 shown, released becomes
        // 1002, so a third box does not wait.
        state_->released = state_->shown.size() + 1000;
        state_->changed.notify_all();
    }
    void releaseShown() {
        std::lock_guard lock(state_->mutex);
        // Exactly the boxes shown so far are let go. With 1 shown, released becomes 1, and the
        // next box raises the total to 2 and is held again.
        state_->released = state_->shown.size();
        state_->changed.notify_all();
    }

private:
    // The mutex guards both the list and the released count, which the box thread and the test
    // thread share.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<IMessageBox::Shown> shown;
        std::size_t released = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(appWaitUntil([&] { return window->startUpFinished(); }));
    }
    void TearDown() override {
        ASSERT_TRUE(appWaitUntil([&] { return window->aboutBox.load() == nullptr; }));
        window.reset();
    }

    // Declared before the window, so it exists when SetUp creates the window and is destroyed
    // after it.
    AppWorkingDirectory directory;
    std::unique_ptr<MainWindow> window;
};

TEST_F(AboutBox, ShowsTheNameWithTheVersionAndTheDateWithoutOwner) {
    HeldBoxes boxes;
    sendCommand(*window, aboutCommand);
    ASSERT_TRUE(appWaitUntil([&] { return boxes.count() == 1; }));

    IMessageBox::Shown box = boxes.at(0);
    EXPECT_EQ(box.title, "ZOTRA for OS/2 - About");
    EXPECT_EQ(box.text, std::string("ZOTRA for OS/2, v") + versionText + "\n" + releaseDate);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_TRUE(box.style.contains(IMessageBox::okButton));
    EXPECT_TRUE(box.style.contains(IMessageBox::informationIcon));
    EXPECT_TRUE(box.style.contains(IMessageBox::defButton1));
    EXPECT_TRUE(box.style.contains(IMessageBox::moveable));
    EXPECT_FALSE(box.style.contains(IMessageBox::applicationModal));
    EXPECT_FALSE(box.style.contains(IMessageBox::systemModal));
}

TEST_F(AboutBox, OneBoxAtATimeAndANewOneOnceItIsClosed) {
    HeldBoxes boxes;
    sendCommand(*window, aboutCommand);
    sendCommand(*window, aboutCommand);
    ASSERT_TRUE(appWaitUntil([&] { return boxes.count() == 1; }));
    sendCommand(*window, aboutCommand);
    // The main thread is not held by the box: the debug window opens and closes meanwhile.
    bool debugOpen = window->debugWindowOpen();
    sendCommand(*window, debugWindowCommand);
    EXPECT_NE(window->debugWindowOpen(), debugOpen);
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_NE(window->aboutBox.load(), nullptr);

    boxes.releaseShown();
    ASSERT_TRUE(appWaitUntil([&] { return window->aboutBox.load() == nullptr; }));
    EXPECT_EQ(boxes.count(), 1u);

    sendCommand(*window, aboutCommand);
    ASSERT_TRUE(appWaitUntil([&] { return boxes.count() == 2; }));
    boxes.releaseShown();
}

TEST_F(AboutBox, TheRealBoxBlocksNoWindowAndHandsTheFocusBack) {
    std::atomic<bool> inspected{false};
    std::atomic<bool> debugToggled{false};
    bool debugOpen = window->debugWindowOpen();
    ITestSupport::answerNextMessageBox(IMessageBox::ok,
                                       [&](const ITestSupport::OpenMessageBox& box) {
                                           inspected = true;
                                           EXPECT_EQ(box.title, "ZOTRA for OS/2 - About");
                                           EXPECT_FALSE(box.blocksOtherWindows);
                                           sendCommand(*window, debugWindowCommand);
                                           debugToggled = window->debugWindowOpen() != debugOpen;
                                       });
    sendCommand(*window, aboutCommand);
    ASSERT_TRUE(appWaitUntil([&] { return inspected && window->aboutBox.load() == nullptr; }));
    EXPECT_TRUE(debugToggled);
    EXPECT_TRUE(appWaitUntil([&] { return window->hasFocus(); }));
}

} // namespace
