// Object windows and threads: the FIFO queue on the creating thread, the close request behind
// what was posted before it, deletion on the window's own thread, and dropped late posts.
// Pure threads and queues, no window system: these run under ThreadSanitizer.

#include "CommandHandlerBase.h"
#include "IObjectWindow.h"
#include "IThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Written on the window's thread and read by the test once deleted is set. The test declares it
// before the thread object, so it is destroyed after it.
struct Journal {
    std::mutex mutex;
    std::vector<std::pair<unsigned long, unsigned long>> commands; // (poster, sequence)
    std::thread::id commandThread;
    bool wrongThread = false;
    bool overlapped = false;
    // Counts the commands being run at this moment. It is atomic and checked outside the mutex:
    // under the lock, two commands at once would simply wait for each other and the overlap would
    // go unseen.
    std::atomic<int> inside{0};
    std::thread::id deletedOn;
    bool commandAfterDelete = false;
    // Set by the window's destructor. A promise takes its value once, so a second deletion would
    // not pass unnoticed.
    std::promise<void> deleted;
};

class QueueWindow : public IObjectWindow, public CommandHandlerBase {
public:
    // The window is its own command handler. With deletion on destroy switched on, the close
    // request ends in the destructor below and no one else may delete the object.
    explicit QueueWindow(Journal& journal) : journal_(journal) {
        CommandHandlerBase::handleEventsFor(this);
        setDeleteObjectOnDestroy(true);
    }
    // Detaches the handler while both bases are still whole. The promise is set under the lock,
    // and the test takes the same mutex before reading, so it cannot read before this block has
    // let go.
    ~QueueWindow() override {
        CommandHandlerBase::stopHandlingEventsFor(this);
        std::lock_guard lock(journal_.mutex);
        journal_.deletedOn = std::this_thread::get_id();
        journal_.deleted.set_value();
    }

protected:
    bool command(ICommandEvent& event) override {
        // fetch_add returns the value before the addition: 0 when no other command is running,
        // more when one is.
        if (journal_.inside.fetch_add(1) != 0)
            journal_.overlapped = true;
        {
            std::lock_guard lock(journal_.mutex);
            if (std::this_thread::get_id() != journal_.commandThread)
                journal_.wrongThread = true;
            // The command id carries the poster's number and the second parameter the running
            // number of the post.
            journal_.commands.emplace_back(event.commandId(), event.parameter2().asUnsignedLong());
        }
        // Giving up the processor while inside is still raised gives a second command, if one
        // could run in parallel, a chance to be caught.
        std::this_thread::yield();
        journal_.inside.fetch_sub(1);
        return true;
    }

private:
    Journal& journal_;
};

// The thread that owns the window: creates it, hands it out, runs the message loop.
class WindowThread : public IThreadFn {
public:
    WindowThread(Journal& journal, std::promise<QueueWindow*>& created)
        : journal_(journal), created_(created) {}
    // The order matters: the thread id is noted before the window pointer is handed out, so it is
    // there before the first command can be posted. The window must be made on this thread, as its
    // queue belongs to the thread that creates it.
    void threadMain() override {
        {
            std::lock_guard lock(journal_.mutex);
            journal_.commandThread = std::this_thread::get_id();
        }
        created_.set_value(new QueueWindow(journal_));
        ICurrentThread::processMsgs();
    }

private:
    Journal& journal_;
    std::promise<QueueWindow*>& created_;
};

TEST(ClasslibObjectWindow, PostsFromTwoThreadsRunOneAtATimeInEachThreadsOrderAndCloseRunsLast) {
    constexpr unsigned long perPoster = 2000;
    Journal journal;
    std::promise<QueueWindow*> created;
    IThread thread;
    thread.start(new WindowThread(journal, created), true, true);
    // Blocks until the window exists on the other thread; posting needs the pointer.
    QueueWindow* window = created.get_future().get();

    auto poster = [&](unsigned long id) {
        for (unsigned long n = 0; n < perPoster; ++n)
            window->postEvent(IEvent::command, IEventData(id), IEventData(n));
    };
    std::thread first(poster, 1);
    std::thread second(poster, 2);
    first.join();
    second.join();
    // Both posters have been joined, so the close request stands behind all 4000 commands and must
    // not overtake them.
    window->postEvent(IEvent::close);
    // Behind the close request: dropped, not run.
    window->postEvent(IEvent::command, IEventData(3), IEventData(0));
    // The time limit turns a lost close request into a failure instead of a test that hangs.
    ASSERT_EQ(journal.deleted.get_future().wait_for(std::chrono::seconds(60)),
              std::future_status::ready);
    thread.stopProcessingMsgs();

    std::lock_guard lock(journal.mutex);
    EXPECT_FALSE(journal.wrongThread);
    EXPECT_FALSE(journal.overlapped);
    EXPECT_EQ(journal.deletedOn, journal.commandThread);
    // Exactly 4000: a lost post gives fewer, and the late one from poster 3 would make it 4001.
    ASSERT_EQ(journal.commands.size(), 2 * perPoster);
    // Indexed by poster, so slot 0 stays unused. The two posters may interleave freely, but each
    // must count up by one: 1:0, 2:0, 1:1 is fine, while 1:0, 1:2 fails because 1 was due.
    unsigned long next[3] = {0, 0, 0};
    for (auto [id, sequence] : journal.commands) {
        ASSERT_TRUE(id == 1 || id == 2) << id;
        EXPECT_EQ(sequence, next[id]) << "poster " << id;
        // Going on from the number just seen, not from the one expected, lets a single gap report
        // once instead of at every later command.
        next[id] = sequence + 1;
    }
}

// Counts what reaches it; stays alive after its window is destroyed.
class Counter : public IObjectWindow, public CommandHandlerBase {
public:
    // Deletion on destroy is not requested here, unlike in QueueWindow, so the object can still be
    // asked for its count after the close.
    Counter() { CommandHandlerBase::handleEventsFor(this); }
    ~Counter() override { CommandHandlerBase::stopHandlingEventsFor(this); }
    // A plain int is enough: it is counted on the window's thread, and the test reads it only
    // after that thread has reported its loop ended.
    int count = 0;

protected:
    bool command(ICommandEvent&) override {
        ++count;
        return true;
    }
};

TEST(ClasslibObjectWindow, APostToAClosedWindowIsDropped) {
    std::promise<Counter*> created;
    std::promise<void> stopped;
    std::atomic<bool> closed{false};
    struct Body : IThreadFn {
        std::promise<Counter*>* created;
        std::promise<void>* stopped;
        Counter* window = nullptr;
        void threadMain() override {
            window = new Counter;
            created->set_value(window);
            ICurrentThread::processMsgs();
            stopped->set_value();
        }
    };
    auto* body = new Body;
    body->created = &created;
    body->stopped = &stopped;
    // The reference from new stays ours, to read the window after the thread.
    IThread thread(body, true);
    Counter* window = created.get_future().get();
    // One command before the close and five behind it: only the first may be counted, whether the
    // late ones arrive before or after the close has been carried out.
    window->postEvent(IEvent::command, IEventData(1));
    window->postEvent(IEvent::close);
    for (int n = 0; n < 5; ++n)
        window->postEvent(IEvent::command, IEventData(1));
    thread.stopProcessingMsgs();
    // Reading the window is allowed from here on, since its thread has left the message loop.
    stopped.get_future().wait();
    closed = true;
    EXPECT_FALSE(window->isValid());
    EXPECT_EQ(window->count, 1);
    window->postEvent(IEvent::command, IEventData(1)); // long after: still nothing
    EXPECT_EQ(window->count, 1);
    // The thread no longer uses the window and it does not delete itself, so the test has to. The
    // body's own reference goes back after that.
    delete window;
    body->removeRef();
}

// Never detaches itself: the class library does that for whichever of the two goes first.
class Bystander : public CommandHandlerBase {
protected:
    bool command(ICommandEvent&) override { return false; }
};

TEST(ClasslibObjectWindow, AHandlerMayOutliveItsWindowAndAWindowItsHandler) {
    struct Doomed : IObjectWindow {
        // Keeps a reference to a promise inside the body, so the body must outlive the window.
        explicit Doomed(std::promise<void>& gone) : gone(gone) { setDeleteObjectOnDestroy(true); }
        ~Doomed() override { gone.set_value(); }
        std::promise<void>& gone;
    };
    struct Body : IThreadFn {
        std::promise<Doomed*> created;
        std::promise<void> gone;
        std::promise<void> stopped;
        void threadMain() override {
            created.set_value(new Doomed(gone));
            ICurrentThread::processMsgs();
            stopped.set_value();
        }
    };
    auto* body = new Body;
    IThread thread(body, true);
    Doomed* window = body->created.get_future().get();
    auto outlives = std::make_unique<Bystander>();
    outlives->handleEventsFor(window);
    {
        // This handler dies while the window is alive. If the window still kept a pointer to it,
        // the command posted next would be offered to a destroyed object.
        Bystander goesFirst;
        goesFirst.handleEventsFor(window);
    }
    window->postEvent(IEvent::command, IEventData(1)); // offered to the one still attached
    window->postEvent(IEvent::close);
    // This alone is not enough: the promise is set in the body of ~Doomed, before the
    // IObjectWindow part is destroyed. Only the wait for stopped shows that the deletion has
    // finished.
    body->gone.get_future().wait();
    thread.stopProcessingMsgs();
    body->stopped.get_future().wait(); // the window is gone for good
    // The opposite order: the handler goes last and must not reach for the window it was attached
    // to.
    outlives.reset();
    body->removeRef();
}

TEST(ClasslibThread, TheRunningThreadHoldsAReferenceToItsFunction) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    std::atomic<bool> destroyed{false};
    struct Body : IThreadFn {
        std::shared_future<void> released;
        std::promise<void>* started;
        std::atomic<bool>* destroyed;
        ~Body() override { *destroyed = true; }
        void threadMain() override {
            started->set_value();
            released.wait();
        }
    };
    auto* body = new Body;
    body->released = released;
    body->started = &started;
    body->destroyed = &destroyed;
    {
        // The thread object goes out of scope while threadMain is still waiting for release, which
        // is set only after this block. Its destructor must therefore neither wait for the thread
        // nor take the body with it.
        IThread thread(body, false);
        started.get_future().wait();
        // One reference from new and one for the running thread. The wait above makes sure
        // threadMain has begun.
        EXPECT_EQ(body->useCount(), 2);
        body->removeRef(); // the creator lets go: the thread keeps it alive
        EXPECT_FALSE(destroyed);
    }
    release.set_value();
    // No thread object is left to wait on, so the flag is polled: up to 10000 sleeps of a
    // millisecond, some ten seconds, before the test gives up.
    for (int n = 0; n < 10000 && !destroyed; ++n)
        ICurrentThread::sleep(1);
    EXPECT_TRUE(destroyed);
}

TEST(ClasslibThread, AMemberFunctionRunsOnItsOwnThreadAndPriorityIsReportedHonestly) {
    struct Owner {
        std::promise<std::thread::id> ran;
        bool lowered = false;
        std::string report;
        void body() {
            // Lowering is always allowed; the report says what the thread runs at.
            lowered = ICurrentThread::setPriority(ICurrentThread::idleTime, 0);
            report = ICurrentThread::priorityReport();
            // Set last, so that lowered and report are complete when the test wakes from get().
            ran.set_value(std::this_thread::get_id());
        }
    } owner;
    IThread thread(owner, &Owner::body);
    std::thread::id id = owner.ran.get_future().get();
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_TRUE(owner.lowered);
    // 19 is the weakest nice value on Linux, and the report must name it after the switch to
    // idleTime.
    EXPECT_NE(owner.report.find("nice 19"), std::string::npos) << owner.report;
}

} // namespace
