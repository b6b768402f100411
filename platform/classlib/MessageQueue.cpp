#include "qt/MessageQueue.h"

namespace {
thread_local std::shared_ptr<MessageQueue> currentQueue;
}

MessageQueue::MessageQueue(std::function<void()> waker) : waker_(std::move(waker)) {}

bool MessageQueue::post(Item item) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        if (dead_)
            return false;
        wasEmpty = items_.empty();
        items_.push_back(std::move(item));
    }
    if (waker_) {
        // One wake-up per empty-to-busy change; drain() runs everything behind it.
        if (wasEmpty)
            waker_();
    } else {
        wake_.notify_one();
    }
    return true;
}

bool MessageQueue::popOne(Item& item) {
    std::lock_guard lock(mutex_);
    if (items_.empty())
        return false;
    item = std::move(items_.front());
    items_.pop_front();
    return true;
}

void MessageQueue::run() {
    stopRequested_ = false;
    while (!stopRequested_) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return !items_.empty(); });
            item = std::move(items_.front());
            items_.pop_front();
        }
        item();
    }
}

void MessageQueue::drain() {
    Item item;
    while (popOne(item)) {
        item();
        item = nullptr;
    }
}

void MessageQueue::stop() {
    // Joins the end of the queue, so what was posted before it still runs.
    post([this] { stopRequested_ = true; });
}

void MessageQueue::markDead() {
    std::deque<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        dead_ = true;
        dropped.swap(items_);
    }
    // Destroyed outside the lock: a dropped hop releases its waiting caller here.
}

std::shared_ptr<MessageQueue> MessageQueue::forCurrentThread() {
    if (!currentQueue)
        currentQueue = std::make_shared<MessageQueue>();
    return currentQueue;
}

void MessageQueue::setForCurrentThread(std::shared_ptr<MessageQueue> queue) {
    currentQueue = std::move(queue);
}
