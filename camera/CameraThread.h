#pragma once

// The camera connection thread: it creates the camera object for the configured camera type and
// runs the message loop that executes the requests posted to it.

#include <atomic>
#include <memory>

#include "IThreadFn.h"

class Camera;
class MainWindowServices;

class CameraThread : public IThreadFn {
public:
    explicit CameraThread(MainWindowServices* mainWindow);
    // Asks the camera object window to close behind the requests already queued; the thread
    // ends once it has closed. Does not wait for that. Main thread.
    ~CameraThread() override;

    // Starts the thread, with a message queue, on a body of its own that shares this object's
    // state: the owner deletes this object directly whenever it likes, while the thread, which
    // outlives it, keeps what it uses.
    void start();

    // Waits until every camera thread started for the main window has ended; the CameraThread
    // of each must have been deleted. The main window calls it before it goes, since the
    // threads use it until their camera objects have closed.
    static void waitForThreadsOf(MainWindowServices* mainWindow);

    // The thread body, on the calling thread.
    void threadMain() override;

    struct State;

private:
    std::shared_ptr<State> state;

public:
    MainWindowServices* const mainWindow;
    // Set once by the thread when it has made its camera object; empty until then, for good
    // after a refused camera type, and again once this object is deleted.
    std::atomic<Camera*>& camera;
};
