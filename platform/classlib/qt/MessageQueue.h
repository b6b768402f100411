#pragma once

// A thread's message queue: closures run one at a time, in posting order, by the thread that
// owns the queue. Pure C++ (std::mutex), so the hand-over between threads is visible to
// ThreadSanitizer even though Qt's own locks are not instrumented.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class MessageQueue {
public:
    using Item = std::function<void()>;

    // The main thread's queue wakes the Qt event loop instead of a condition variable.
    explicit MessageQueue(std::function<void()> waker = {});

    // False when the queue's thread has ended: the item is dropped.
    bool post(Item item);
    // Runs items until the stop request queued by stop(); for threads other than the main one.
    void run();
    // Runs every item queued now and those posted while running; for the main thread.
    void drain();
    void stop();
    // The thread is gone: later posts are dropped, queued items are destroyed unrun.
    void markDead();

    static std::shared_ptr<MessageQueue> forCurrentThread();
    static void setForCurrentThread(std::shared_ptr<MessageQueue> queue);

private:
    bool popOne(Item& item);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> items_;
    std::function<void()> waker_;
    bool stopRequested_ = false; // the running thread's own
    bool dead_ = false;
};
