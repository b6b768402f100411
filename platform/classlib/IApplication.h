#pragma once

#include <functional>

// The application: the main thread's message loop. The window system is set up on first use
// (the first window, thread or message box) on the thread that makes that use, which becomes
// the main thread; every visible window lives there.
class IApplication {
public:
    static IApplication& current();

    // Runs the main thread's message loop until exit(). Main thread only.
    IApplication& run();
    IApplication& runMessageLoop() { return run(); }
    // Ends the main thread's message loop. From any thread.
    IApplication& exit(int returnCode = 0);

    // Runs the function on the main thread and returns when it has run. On the main thread it
    // runs at once. The caller must hold no lock the main thread may want.
    static void callOnMainThread(const std::function<void()>& function);

private:
    IApplication() = default;
};
