// Message boxes from another thread: shown by the main thread, the caller waits for the
// answer; without an owner the other windows go on working; the owner's title stands in for
// a missing one; a box's frame has no minimize or maximize button; the test hook answers
// without showing anything.

#include "IApplication.h"
#include "IFrameWindow.h"
#include "IMessageBox.h"
#include "ITestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(ClasslibMessageBox, ABoxRaisedOnAnotherThreadIsAnsweredOnTheMainThread) {
    IFrameWindow frame("ZOTRA for OS/2", 7600);
    frame.show();
    struct Case {
        const char* name;
        bool owned;
        IMessageBox::Response answer;
        const char* title;
        bool blocks;
    };
    for (const Case& c : {Case{"no owner", false, IMessageBox::yes, "About", false},
                          Case{"owned", true, IMessageBox::no, "", true}}) {
        std::atomic<int> response{-1};
        std::thread worker([&] {
            IMessageBox box(c.owned ? &frame : nullptr);
            box.setTitle(c.title);
            response = box.show("Quit without disconnecting from the camera?",
                                IMessageBox::yesNoButton | IMessageBox::queryIcon |
                                    IMessageBox::applicationModal);
        });
        ITestSupport::OpenMessageBox shown;
        int responseWhileShown = 0;
        ITestSupport::answerNextMessageBox(c.answer, [&](const ITestSupport::OpenMessageBox& box) {
            shown = box;
            responseWhileShown = response;
        });
        ASSERT_TRUE(ITestSupport::processEventsUntil([&] { return response != -1; }, 3000))
            << c.name;
        EXPECT_TRUE(shown.open) << c.name;
        EXPECT_EQ(shown.text, "Quit without disconnecting from the camera?") << c.name;
        EXPECT_EQ(shown.title, c.owned ? "ZOTRA for OS/2" : c.title) << c.name;
        EXPECT_EQ(shown.blocksOtherWindows, c.blocks) << c.name;
        // A dialog's frame with a title and a close button only: nothing to minimize or
        // maximize, whatever the window manager would add on its own.
        EXPECT_TRUE(shown.dialog) << c.name;
        EXPECT_TRUE(shown.decorationsNamed) << c.name;
        EXPECT_FALSE(shown.minimizeButton) << c.name;
        EXPECT_FALSE(shown.maximizeButton) << c.name;
        EXPECT_TRUE(shown.dialog) << c.name;
        EXPECT_FALSE(shown.minimizeButton) << c.name;
        EXPECT_FALSE(shown.maximizeButton) << c.name;
        EXPECT_EQ(responseWhileShown, -1) << c.name; // the caller waited for the answer
        worker.join();
        EXPECT_EQ(response, c.answer) << c.name;
    }
}

TEST(ClasslibMessageBox, TheTestHookAnswersWithoutABox) {
    IFrameWindow frame("ZOTRA for OS/2", 7601);
    IMessageBox::Shown seen;
    IMessageBox::setTestHook([&](const IMessageBox::Shown& shown) {
        seen = shown;
        return IMessageBox::yes;
    });
    IMessageBox box(&frame);
    EXPECT_EQ(box.show("text", IMessageBox::yesNoButton), IMessageBox::yes);
    IMessageBox::clearTestHook();
    EXPECT_EQ(seen.title, "ZOTRA for OS/2");
    EXPECT_EQ(seen.text, "text");
    EXPECT_EQ(seen.owner, &frame);
    EXPECT_FALSE(ITestSupport::openMessageBox().open);
}

} // namespace
