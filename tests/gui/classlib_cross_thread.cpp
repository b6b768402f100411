// Calls on windows from other threads run on the main thread, synchronously and in each
// caller's order; the main thread never waits; a call on a window destroyed meanwhile is
// dropped and its caller released.

#include "IApplication.h"
#include "ICurrentThread.h"
#include "ICustomButton.h"
#include "IEntryField.h"
#include "IFrameWindow.h"
#include "IListBox.h"
#include "IMultiCellCanvas.h"
#include "ITestSupport.h"
#include "IThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class ClasslibCrossThread : public ::testing::Test {
protected:
    IFrameWindow frame{"cross-thread test", 7100};
    IMultiCellCanvas canvas{7101, &frame, &frame};
    IListBox list{7102, &canvas, &canvas};
    IEntryField entry{7103, &canvas, &canvas};
    ICustomButton button{7104, &canvas, &canvas};

    void SetUp() override {
        canvas.addToCell(&list, 1, 1).addToCell(&entry, 1, 2).addToCell(&button, 1, 3);
        frame.setClient(&canvas);
        frame.show();
    }
    // Runs the main loop until the workers are done; they end it.
    void runMainLoopWhile(std::vector<std::thread>& workers) {
        std::thread watcher([&] {
            for (auto& worker : workers)
                worker.join();
            IApplication::current().exit();
        });
        IApplication::current().run();
        watcher.join();
    }
};

TEST_F(ClasslibCrossThread, CallsFromTwoThreadsLandOnTheMainThreadInEachThreadsOrder) {
    constexpr int perThread = 1500;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([&, t] {
            ASSERT_FALSE(ICurrentThread::isMainThread());
            for (int n = 0; n < perThread; ++n) {
                std::string line = std::to_string(t) + ":" + std::to_string(n);
                list.addAsLast(line);
                if (t == 0) {
                    // Synchronous: what was just set is what a query sees next.
                    entry.setText(line);
                    if (entry.text() != line)
                        ++mismatches;
                } else {
                    button.setText(line);
                    if (button.text() != line)
                        ++mismatches;
                }
            }
        });
    }
    runMainLoopWhile(workers);

    EXPECT_EQ(mismatches, 0);
    ASSERT_EQ(list.count(), 2ul * perThread);
    int next[2] = {0, 0};
    for (unsigned long i = 0; i < list.count(); ++i) {
        std::string line = list.itemText(i);
        int t = line[0] - '0';
        ASSERT_TRUE(t == 0 || t == 1) << line;
        EXPECT_EQ(line, std::to_string(t) + ":" + std::to_string(next[t])) << i;
        ++next[t];
    }
    EXPECT_EQ(entry.text(), "0:" + std::to_string(perThread - 1));
    EXPECT_EQ(button.text(), "1:" + std::to_string(perThread - 1));
}

TEST_F(ClasslibCrossThread, ACallOnAWindowDestroyedMeanwhileIsDroppedAndReleasesItsCaller) {
    IFrameWindow owned(7200, nullptr, &frame); // a frame with an owner is destroyed by close
    IListBox lines(7201, &owned, &owned);
    owned.setClient(&lines);
    owned.show();
    lines.addAsLast("before");
    std::atomic<bool> releasedAfterClose{false};
    std::atomic<unsigned long> countAfterClose{99};
    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        owned.close();            // queued for the main thread...
        lines.addAsLast("after"); // ...and this hop behind it finds the window gone
        releasedAfterClose = true;
        countAfterClose = lines.count();
    });
    runMainLoopWhile(workers);
    EXPECT_TRUE(releasedAfterClose);
    EXPECT_EQ(countAfterClose, 0ul);
    EXPECT_FALSE(owned.isValid());
    EXPECT_FALSE(lines.isValid());
    EXPECT_EQ(lines.itemText(0), "");
}

TEST_F(ClasslibCrossThread, CallsAreServedWhileTheMainThreadSitsInANestedLoop) {
    // As while a message box raised for one thread is open: others' calls still get through.
    std::atomic<bool> inside{false};
    std::atomic<bool> otherDone{false};
    bool servedInside = false;
    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        IApplication::callOnMainThread([&] {
            inside = true;
            servedInside = ITestSupport::processEventsUntil([&] { return otherDone.load(); }, 3000);
        });
    });
    workers.emplace_back([&] {
        while (!inside) // until the first worker's nested loop is the one serving
            std::this_thread::yield();
        list.addAsLast("from inside");
        otherDone = true;
    });
    list.addAsLast("first");
    runMainLoopWhile(workers);
    EXPECT_TRUE(servedInside);
    EXPECT_EQ(list.itemText(1), "from inside");
}

TEST_F(ClasslibCrossThread, AnExceptionOnTheMainThreadReachesTheCallingThread) {
    bool caught = false;
    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        try {
            IApplication::callOnMainThread([] { throw std::runtime_error("main"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    runMainLoopWhile(workers);
    EXPECT_TRUE(caught);
}

// A thread that calls the main thread while the main thread waits for its end still ends.
TEST_F(ClasslibCrossThread, TheMainThreadWaitingForAThreadCarriesOutItsCalls) {
    struct Caller : IThreadFn {
        explicit Caller(IEntryField& field) : field(field) {}
        void threadMain() override {
            for (int n = 1; n <= 50; ++n)
                field.setText(std::to_string(n));
        }
        IEntryField& field;
    };
    IThread thread;
    thread.start(new Caller(entry), true, true);
    thread.waitUntilEnded();
    EXPECT_TRUE(thread.hasEnded());
    EXPECT_EQ(entry.text(), "50");
}

} // namespace
