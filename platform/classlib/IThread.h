#pragma once

#include "ICurrentThread.h"
#include "IThreadFn.h"

#include <memory>

// A thread started on an IThreadFn or a member function. Deleting the IThread neither ends nor
// waits for the thread; waitUntilEnded does the latter. The function object holds a reference
// while it runs.
class IThread {
public:
    IThread();
    // Starts a thread at once.
    explicit IThread(IThreadFn* function, bool autoInitGUI = processIsPM());
    template <class T>
    IThread(T& object, void (T::*function)(), bool autoInitGUI = processIsPM()) : IThread() {
        start(new MemberThreadFn<T>(object, function), autoInitGUI, true);
    }
    IThread(const IThread&) = delete;
    IThread& operator=(const IThread&) = delete;
    ~IThread();

    // Starts the thread on the function. The thread adds its own reference; with
    // adoptReference the caller's reference passes to the thread instead (so a function object
    // made with new for this call alone goes away when the thread ends). autoInitGUI gives the
    // thread a message queue for object windows.
    void start(IThreadFn* function, bool autoInitGUI = processIsPM(), bool adoptReference = false);
    template <class T>
    void start(T& object, void (T::*function)(), bool autoInitGUI = processIsPM()) {
        start(new MemberThreadFn<T>(object, function), autoInitGUI, true);
    }

    bool isStarted() const;
    // True once the thread's body has returned.
    bool hasEnded() const;
    // Waits until the thread has ended; at once when it was never started or has been waited
    // for. On the main thread, what other threads hand to it meanwhile (calls and events posted
    // to its windows) is still carried out, so a thread that waits for the main thread ends.
    // Not from the thread itself.
    void waitUntilEnded();
    // Asks the thread's message loop (ICurrentThread::processMsgs) to return once it has run
    // what was posted before. From any thread.
    void stopProcessingMsgs();

    static ICurrentThread& current();
    // True: this is a window-system process, so new threads get a message queue by default.
    static bool processIsPM();

    struct Data;

private:
    std::shared_ptr<Data> data_;
};
