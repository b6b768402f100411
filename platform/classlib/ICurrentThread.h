#pragma once

#include <string>

// The calling thread. Every operation acts on the thread that calls it.
class ICurrentThread {
public:
    enum PriorityClass { noChange, idleTime, regular, timeCritical, foregroundServer };

    // Sleeps the given number of milliseconds.
    static void sleep(unsigned long milliseconds);

    // Applies a priority class and level (0-31) as far as Linux lets this user: an ordinary user
    // may lower a thread's priority but not raise it above normal. Returns true when applied;
    // either way priorityReport() tells what the thread runs at, for the caller's log.
    static bool setPriority(PriorityClass priorityClass, long level);
    static PriorityClass priorityClass();
    static long priorityLevel();
    static std::string priorityReport();

    // Runs the thread's message loop: dispatches the events posted to the object windows this
    // thread created, one at a time in posting order, until IThread::stopProcessingMsgs (or, on
    // the main thread, IApplication::exit).
    static void processMsgs();
    // True when the calling thread is the main (window) thread.
    static bool isMainThread();
};
