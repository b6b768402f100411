// The camera connection thread: a refused camera type, and the queue counter kept exact while
// the main thread and a camera on its own thread both count.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "CameraRequest.h"
#include "CameraThread.h"
#include "ConnectionSettings.h"
#include "DispatchFakes.h"
#include "ICurrentThread.h"
#include "IException.h"
#include "IFrameWindow.h"
#include "IMessageBox.h"
#include "IThread.h"

namespace {

class MessageBoxes {
public:
    MessageBoxes() {
        IMessageBox::setTestHook([this](const IMessageBox::Shown& box) {
            std::lock_guard<std::mutex> hold(lock);
            shown.push_back(box);
            return IMessageBox::ok;
        });
    }
    ~MessageBoxes() { IMessageBox::clearTestHook(); }

    std::vector<IMessageBox::Shown> all() {
        std::lock_guard<std::mutex> hold(lock);
        return shown;
    }

private:
    std::mutex lock;
    std::vector<IMessageBox::Shown> shown;
};

TEST(CameraThreadTest, ATypeAboveEightIsRefusedAndTheProgramClosed) {
    RecordingWindow window;
    window.settings().cameraType = 9;
    MessageBoxes boxes;
    auto* thread = new CameraThread(&window);
    thread->start();
    IApplication::current().run(); // until the program's own close
    EXPECT_EQ(window.programCloses.load(), 1);
    const auto shown = boxes.all();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "CameraThread Error");
    EXPECT_EQ(shown[0].text, "Camera type not supported.");
    EXPECT_TRUE(shown[0].style.contains(IMessageBox::okButton));
    EXPECT_TRUE(shown[0].style.contains(IMessageBox::errorIcon));
    EXPECT_EQ(shown[0].owner, &window.frame());
    EXPECT_EQ(thread->camera.load(), nullptr);
    delete thread;
    const std::vector<std::string> expected = {
        "-> camera connection thread created",         "-> increase priority for connection thread",
        "-> creating camera connection object window", "ERROR: camera type \"9\" not supported",
        "-> camera connection thread is ending",
    };
    std::vector<std::string> lines;
    for (const std::string& line : window.debugLines()) {
        // What the thread runs at is reported only where Linux refuses the priority.
        if (line.rfind("-> ", 0) != 0 || line.find("priority") == std::string::npos ||
            line == "-> increase priority for connection thread")
            lines.push_back(line);
    }
    EXPECT_EQ(lines, expected);
}

// A main window whose settings raise the class library's exception on the camera thread.
class FailingWindow : public RecordingWindow {
public:
    ConnectionSettings& settings() override {
        if (!ICurrentThread::isMainThread())
            throw IException("settings not available");
        return RecordingWindow::settings();
    }
};

TEST(CameraThreadTest, AClassLibraryExceptionEndsTheThreadWithItsBox) {
    FailingWindow window;
    MessageBoxes boxes;
    auto* thread = new CameraThread(&window);
    thread->start();
    ASSERT_TRUE(runMainLoopUntil([&] { return !boxes.all().empty(); }));
    const auto shown = boxes.all();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "CameraThread Exception Error");
    EXPECT_EQ(shown[0].text, "settings not available");
    EXPECT_TRUE(shown[0].style.contains(IMessageBox::okButton));
    EXPECT_TRUE(shown[0].style.contains(IMessageBox::errorIcon));
    EXPECT_EQ(shown[0].owner, &window.frame());
    EXPECT_EQ(thread->camera.load(), nullptr);
    EXPECT_EQ(window.programCloses.load(), 0);
    delete thread;
}

TEST(CameraThreadTest, QueuedRequestsRunBeforeTheCameraCloses) {
    RecordingWindow window;
    window.settings().cameraType = kodakDC210;
    auto* thread = new CameraThread(&window);
    thread->start();
    ASSERT_TRUE(runMainLoopUntil([&] { return thread->camera.load() != nullptr; }));
    Camera* camera = thread->camera;
    EXPECT_EQ(camera->typeName(), "Kodak DC210");
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return window.hasLine("-> running connection thread message loop"); }));
    window.clearRecords();
    window.settings().pauseBetweenCommands = 1; // so the close request surely waits behind
    camera->postRequest(1004, 0);
    camera->postRequest(1005, 0);
    delete thread;
    ASSERT_TRUE(
        runMainLoopUntil([&] { return window.hasLine("-> destructing camera object window"); }));
    EXPECT_EQ(window.queueButton().text(), "0");
    const std::vector<std::string> lines = window.debugLines();
    const std::vector<std::string> expected = {"-> closing the camera connection object window",
                                               "-> camera connection thread is ending",
                                               "-> destructing camera object window"};
    EXPECT_EQ(lines, expected);
}

// The main window waits for its camera threads before it goes: the wait returns with every
// camera object closed, the one replaced behind a queued request and the one deleted at once.
TEST(CameraThreadTest, WaitingForAWindowsThreadsReturnsOnceEachHasClosedItsCamera) {
    RecordingWindow window;
    window.settings().cameraType = kodakDC210;
    window.settings().pauseBetweenCommands = 1; // the close waits behind the request
    auto* replaced = new CameraThread(&window);
    replaced->start();
    ASSERT_TRUE(runMainLoopUntil([&] { return replaced->camera.load() != nullptr; }));
    replaced->camera.load()->postRequest(1004, 0);
    delete replaced;
    window.settings().cameraType = olympus;
    auto* current = new CameraThread(&window);
    current->start();
    delete current; // with or without its camera made yet
    CameraThread::waitForThreadsOf(&window);
    EXPECT_EQ(window.countLines("-> destructing camera object window"), 2);
    EXPECT_EQ(window.queueButton().text(), "0");
}

// A scripted camera on a thread of its own, as the camera connection thread keeps it.
class CameraOnItsThread {
public:
    explicit CameraOnItsThread(RecordingWindow& window) : window(window) {
        thread.start(*this, &CameraOnItsThread::body);
        IApplication::current().run(); // until the camera exists
    }
    ~CameraOnItsThread() {
        drain.reset(); // the queue is idle: nothing runs on the camera thread now
        camera->onDestroyed = [] {
            IApplication::callOnMainThread([] { IApplication::current().exit(); });
        };
        camera->postEvent(IEvent::close);
        IApplication::current().run(); // until the camera has gone, on its own thread
        thread.stopProcessingMsgs();
    }

    RecordingWindow& window;
    ScriptedCamera* camera = nullptr;
    std::unique_ptr<QueueDrain> drain;

private:
    void body() {
        camera = new ScriptedCamera(&window);
        drain = std::make_unique<QueueDrain>(*camera, window);
        IApplication::callOnMainThread([] { IApplication::current().exit(); });
        ICurrentThread::processMsgs();
    }

    IThread thread;
};

TEST(CameraThreadTest, BothThreadsCountAndTheCounterEndsAtZero) {
    RecordingWindow window;
    window.settings().autoDownloadThumbnails = 0;
    {
        CameraOnItsThread on(window);
        ScriptedCamera& camera = *on.camera;
        int fromMain = 0;
        int fromCamera = 0;
        // Each running request posts one more from the camera thread and one from the main
        // thread, so both count while the other does.
        camera.onCall = [&](const std::string& call) {
            if (call != "powerUp" || fromCamera >= 30)
                return;
            ++fromCamera;
            camera.postRequest(colourThumbnailRequest, 1);
            IApplication::callOnMainThread([&] {
                ++fromMain;
                camera.postRequest(grayscaleThumbnailRequest, 1);
            });
        };
        camera.postRequest(colourThumbnailRequest, 1);
        camera.postEvent(IEvent::command, IEventData(QueueDrain::markerId));
        IApplication::current().run();
        EXPECT_EQ(window.queueButton().text(), "0");
        EXPECT_FALSE(window.menuBar().isItemEnabled(1065));
        const auto& calls = camera.calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "getColourThumbnail(1)"), 31);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "getGrayscaleThumbnail(1)"), fromMain);
        EXPECT_EQ(fromMain, 30);
    }
}

} // namespace
