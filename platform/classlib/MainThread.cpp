#include "qt/MainThread.h"
#include "qt/PanelCacheStyle.h"

#include "IApplication.h"
#include "IException.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Other threads wake the main loop through an eventfd rather than a posted Qt event: nothing
// of Qt's is shared with them, and the kernel hand-over is one ThreadSanitizer understands.
int wakeFd = -1;
QSocketNotifier* wakeNotifier = nullptr;

void wakeMainThread() {
    const std::uint64_t one = 1;
    ssize_t written = ::write(wakeFd, &one, sizeof one);
    (void)written; // a full counter is still readable, so the main loop wakes either way
}

std::mutex setupMutex;
std::shared_ptr<MessageQueue> theMainQueue;
std::atomic<bool> applicationReady{false};

int argcStore = 1;
char argv0[] = "zotra";
char* argvStore[] = {argv0, nullptr};

} // namespace

void ensureApplication() {
    if (applicationReady.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(setupMutex);
    if (applicationReady.load(std::memory_order_relaxed))
        return;
    if (!QCoreApplication::instance()) {
        // The application object is never destroyed: detached threads may still post to the
        // main queue while the process ends.
        new QApplication(argcStore, argvStore);
        QApplication::setStyle(makePanelCacheStyle());
    }
    if (QCoreApplication::instance()->thread() != QThread::currentThread())
        throw IInvalidRequest("The window system must be set up on the main thread.");
    QApplication::setQuitOnLastWindowClosed(false);
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0)
        throw IInvalidRequest("The main thread's wake-up channel cannot be made.");
    wakeNotifier = new QSocketNotifier(wakeFd, QSocketNotifier::Read);
    QObject::connect(wakeNotifier, &QSocketNotifier::activated, [] {
        std::uint64_t count = 0;
        ssize_t got = ::read(wakeFd, &count, sizeof count);
        (void)got;
        if (theMainQueue)
            theMainQueue->drain();
    });
    theMainQueue = std::make_shared<MessageQueue>(wakeMainThread);
    MessageQueue::setForCurrentThread(theMainQueue);
    applicationReady.store(true, std::memory_order_release);
}

bool applicationExists() {
    return applicationReady.load(std::memory_order_acquire);
}

bool onMainThread() {
    if (!applicationExists())
        return false;
    return QCoreApplication::instance()->thread() == QThread::currentThread();
}

std::shared_ptr<MessageQueue> mainQueue() {
    if (!applicationExists())
        return nullptr;
    return theMainQueue;
}

namespace {

struct HopState {
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    bool ran = false;
    std::exception_ptr error;

    void finish(bool hasRun) {
        {
            std::lock_guard lock(mutex);
            done = true;
            ran = hasRun;
        }
        doneSignal.notify_all();
    }
};

// Releases the waiting caller even when the queued closure is destroyed without running.
struct HopRelease {
    std::shared_ptr<HopState> state;
    ~HopRelease() {
        if (state)
            state->finish(false);
    }
};

} // namespace

bool runOnMainThread(const std::function<void()>& function) {
    if (!applicationExists() || onMainThread()) {
        function();
        return true;
    }
    auto state = std::make_shared<HopState>();
    auto release = std::make_shared<HopRelease>();
    release->state = state;
    const std::function<void()>* call = &function;
    bool posted = theMainQueue->post([state, release, call] {
        std::exception_ptr error;
        try {
            (*call)();
        } catch (...) {
            error = std::current_exception();
        }
        release->state.reset();
        {
            std::lock_guard lock(state->mutex);
            state->error = error;
        }
        state->finish(true);
    });
    if (!posted)
        return false;
    release.reset();
    std::unique_lock lock(state->mutex);
    state->doneSignal.wait(lock, [&] { return state->done; });
    if (state->error)
        std::rethrow_exception(state->error);
    return state->ran;
}

void postToMainThread(std::function<void()> function) {
    if (!applicationExists()) {
        function();
        return;
    }
    theMainQueue->post(std::move(function));
}

void serveMainQueueUntil(const std::function<bool()>& done) {
    for (;;) {
        theMainQueue->drain();
        if (done())
            return;
        // Whoever changes done() posts to the queue afterwards, which writes the wake-up channel.
        pollfd wake{wakeFd, POLLIN, 0};
        ::poll(&wake, 1, -1);
        std::uint64_t count = 0;
        ssize_t got = ::read(wakeFd, &count, sizeof count);
        (void)got;
    }
}

IApplication& IApplication::current() {
    static IApplication application;
    return application;
}

IApplication& IApplication::run() {
    ensureApplication();
    QApplication::exec();
    return *this;
}

IApplication& IApplication::exit(int returnCode) {
    if (!applicationExists())
        return *this;
    // Queued, so an exit asked for before the loop runs still ends it.
    theMainQueue->post([returnCode] { QCoreApplication::exit(returnCode); });
    return *this;
}

void IApplication::callOnMainThread(const std::function<void()>& function) {
    runOnMainThread(function);
}
