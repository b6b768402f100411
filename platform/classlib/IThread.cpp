#include "IThread.h"

#include "IApplication.h"
#include "IException.h"
#include "qt/MainThread.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Set by the thread as its last step; a waiter on the main thread asks to be woken through the
// main thread's queue, which it serves while it waits.
struct EndSignal {
    std::mutex mutex;
    bool ended = false;
    bool mainThreadWaits = false;

    void set() {
        bool wakeMainThread = false;
        {
            std::lock_guard lock(mutex);
            ended = true;
            wakeMainThread = mainThreadWaits;
        }
        if (wakeMainThread)
            postToMainThread([] {});
    }
    bool isSet() {
        std::lock_guard lock(mutex);
        return ended;
    }
};

} // namespace

struct IThread::Data {
    ~Data() {
        // Nobody waits for it any more: it ends on its own.
        if (thread.joinable())
            thread.detach();
    }

    std::shared_ptr<MessageQueue> queue;
    std::shared_ptr<EndSignal> end = std::make_shared<EndSignal>();
    std::thread thread;
    bool started = false;
};

namespace {

struct PriorityState {
    ICurrentThread::PriorityClass priorityClass = ICurrentThread::regular;
    long level = 0;
    std::string report = "priority unchanged";
};
thread_local PriorityState priority;

const char* className(ICurrentThread::PriorityClass priorityClass) {
    switch (priorityClass) {
    case ICurrentThread::idleTime:
        return "idle-time";
    case ICurrentThread::regular:
        return "regular";
    case ICurrentThread::timeCritical:
        return "time-critical";
    case ICurrentThread::foregroundServer:
        return "foreground-server";
    case ICurrentThread::noChange:
        break;
    }
    return "unchanged";
}

// Linux has one scale for ordinary threads, the nice value: idle time runs at 10 to 19, regular
// at 0, and the two raised classes below 0, which needs CAP_SYS_NICE (or RLIMIT_NICE).
int niceFor(ICurrentThread::PriorityClass priorityClass, long level) {
    // Levels are clamped to 0 to 31, then scaled with integer division. Level 15 gives 19 - 135 /
    // 31 = 15 for idle time, -1 - 60 / 31 = -2 for foreground server and -5 - 75 / 31 = -7 for
    // time critical.
    if (level < 0)
        level = 0;
    if (level > 31)
        level = 31;
    switch (priorityClass) {
    case ICurrentThread::idleTime:
        return 19 - static_cast<int>(level * 9 / 31);
    case ICurrentThread::foregroundServer:
        return -1 - static_cast<int>(level * 4 / 31);
    case ICurrentThread::timeCritical:
        return -5 - static_cast<int>(level * 5 / 31);
    default:
        return 0;
    }
}

} // namespace

void ICurrentThread::sleep(unsigned long milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool ICurrentThread::setPriority(PriorityClass priorityClass, long level) {
    if (priorityClass == noChange)
        priorityClass = priority.priorityClass;
    // Linux keeps a nice value per thread, and PRIO_PROCESS with a thread id changes that thread
    // alone.
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    const int wanted = niceFor(priorityClass, level);
    errno = 0;
    const int before = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    const bool applied = ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), wanted) == 0;
    // Saved before errno is reset below, because the report needs the cause of a failure.
    const int error = errno;
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    // Recorded even when the system refuses, and with the level unclamped: the getters return the
    // request, while the report tells what took effect.
    priority.priorityClass = priorityClass;
    priority.level = level;
    if (applied) {
        priority.report = std::string(className(priorityClass)) + " priority, level " +
                          std::to_string(level) + ": thread runs at nice " + std::to_string(now);
    } else {
        priority.report = std::string(className(priorityClass)) + " priority, level " +
                          std::to_string(level) + " not applied (nice " + std::to_string(wanted) +
                          ": " + std::strerror(error) + "); thread stays at nice " +
                          std::to_string(before);
    }
    return applied;
}

ICurrentThread::PriorityClass ICurrentThread::priorityClass() {
    return priority.priorityClass;
}
long ICurrentThread::priorityLevel() {
    return priority.level;
}
std::string ICurrentThread::priorityReport() {
    return priority.report;
}

void ICurrentThread::processMsgs() {
    if (onMainThread()) {
        IApplication::current().run();
        return;
    }
    MessageQueue::forCurrentThread()->run();
}

bool ICurrentThread::isMainThread() {
    return onMainThread();
}

IThread::IThread() : data_(std::make_shared<Data>()) {}

IThread::IThread(IThreadFn* function, bool autoInitGUI) : IThread() {
    start(function, autoInitGUI, false);
}

IThread::~IThread() = default;

void IThread::start(IThreadFn* function, bool autoInitGUI, bool adoptReference) {
    (void)autoInitGUI; // every thread has a message queue; it costs nothing until used
    if (!function)
        throw IInvalidParameter("IThread::start without a thread function.");
    if (data_->started)
        throw IInvalidRequest("The thread has already been started.");
    if (!adoptReference)
        function->addRef();
    data_->started = true;
    data_->queue = std::make_shared<MessageQueue>();
    auto queue = data_->queue;
    auto end = data_->end;
    data_->thread = std::thread([function, queue, end] {
        MessageQueue::setForCurrentThread(queue);
        try {
            function->threadMain();
        } catch (...) {
            function->removeRef();
            queue->markDead();
            end->set();
            throw;
        }
        function->removeRef();
        queue->markDead();
        MessageQueue::setForCurrentThread(nullptr);
        end->set();
    });
}

bool IThread::isStarted() const {
    return data_->started;
}

bool IThread::hasEnded() const {
    return data_->end->isSet();
}

void IThread::waitUntilEnded() {
    if (!data_->thread.joinable())
        return;
    if (data_->thread.get_id() == std::this_thread::get_id())
        throw IInvalidRequest("A thread cannot wait for its own end.");
    if (onMainThread() && !hasEnded()) {
        {
            std::lock_guard lock(data_->end->mutex);
            data_->end->mainThreadWaits = true;
        }
        serveMainQueueUntil([this] { return hasEnded(); });
    }
    data_->thread.join();
}

void IThread::stopProcessingMsgs() {
    if (data_->queue)
        data_->queue->stop();
}

ICurrentThread& IThread::current() {
    static ICurrentThread currentThread;
    return currentThread;
}

bool IThread::processIsPM() {
    return true;
}
