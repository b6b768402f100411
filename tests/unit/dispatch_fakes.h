#pragma once

// A scripted driver and a recording main window for the dispatcher tests: the driver records
// every virtual operation the dispatcher calls and answers from a table; the main loop runs the
// camera's queue until the queue counter is back at "0".

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Camera.h"
#include "CommandHandlerBase.h"
#include "ConnectionSettings.h"
#include "FakeMainWindow.h"
#include "IApplication.h"
#include "ICnrCtl.h"
#include "ICustomButton.h"
#include "IMenuBar.h"
#include "ImageRecord.h"

class RecordingWindow : public FakeMainWindow {
public:
    RecordingWindow() { menuBar().addText(1065, "~Purge items\tAlt+P"); }
    void updateMenuItems() override { ++menuUpdates; }
    // Ends the test's main loop, from whichever thread asks.
    void closeByProgram() override {
        ++programCloses;
        IApplication::callOnMainThread([] { IApplication::current().exit(); });
    }
    std::atomic<int> menuUpdates{0};
    std::atomic<int> programCloses{0};
};

class ScriptedCamera : public Camera {
public:
    explicit ScriptedCamera(MainWindowServices* window) : Camera(window) {}
    ~ScriptedCamera() override {
        if (onDestroyed)
            onDestroyed();
    }

    // Operations named here answer false; every other one succeeds.
    std::vector<std::string> failing;
    bool powerSessions = false;
    // What getImageList puts into the container, in directory order.
    std::vector<std::string> imageNames;
    // transferImage writes the target file before it answers.
    bool transferWritesFile = false;
    // Called at the start of every operation, with its call text.
    std::function<void(const std::string&)> onCall;
    std::function<void()> onDestroyed;

    std::vector<std::string> calls;

    bool openPort(std::uint32_t speed) override {
        if (!record("openPort(" + std::to_string(speed) + ")"))
            return false;
        portSpeed = speed;
        connected = true;
        return true;
    }
    bool closePort() override {
        record("closePort");
        connected = false;
        portSpeed = 0;
        mainWindow->container().deleteAllObjects();
        return true;
    }
    bool openCard() override {
        cardOpen = record("openCard");
        return cardOpen;
    }
    bool closeCard() override {
        cardOpen = false;
        return record("closeCard");
    }
    bool prepareDisconnect() override { return record("prepareDisconnect"); }
    bool powerUp() override { return record("powerUp"); }
    bool powerDown() override { return record("powerDown"); }
    bool usesPowerSessions() override { return powerSessions; }
    bool setSpeed(std::uint32_t speed) override {
        if (!record("setSpeed(" + std::to_string(speed) + ")"))
            return false;
        portSpeed = speed;
        return true;
    }
    std::string typeName() override { return "Scripted"; }
    bool getCameraInfo() override { return record("getCameraInfo"); }
    bool getImageList() override {
        if (!record("getImageList"))
            return false;
        for (const std::string& name : imageNames)
            mainWindow->container().addObject(
                new ImageRecord("\\DCIM", name.c_str(), 1000, 0x2821, 0x6000, true, false));
        return true;
    }
    bool getColourThumbnail(std::uint32_t objectNumber) override {
        return record("getColourThumbnail(" + std::to_string(objectNumber) + ")");
    }
    bool getGrayscaleThumbnail(std::uint32_t objectNumber) override {
        return record("getGrayscaleThumbnail(" + std::to_string(objectNumber) + ")");
    }
    bool transferImage(std::uint32_t objectNumber) override {
        if (transferWritesFile) {
            if (ImageRecord* found = findImageRecord(objectNumber)) {
                std::ofstream(mainWindow->settings().directory + found->fileName) << "partial";
                transferFileOpened = true;
            }
        }
        return record("transferImage(" + std::to_string(objectNumber) + ")");
    }
    bool deleteImage(std::uint32_t objectNumber) override {
        if (!record("deleteImage(" + std::to_string(objectNumber) + ")"))
            return false;
        if (ImageRecord* found = findImageRecord(objectNumber))
            mainWindow->container().deleteObject(found);
        return true;
    }

private:
    bool record(const std::string& call) {
        calls.push_back(call);
        if (onCall)
            onCall(call);
        const std::string name = call.substr(0, call.find('('));
        for (const std::string& f : failing) {
            if (f == name)
                return false;
        }
        return true;
    }
};

// Ends the main loop once the camera's queue is empty: a marker posted behind the requests
// looks at the counter and, while requests remain (follow-ups posted meanwhile), goes to the
// back of the queue again.
class QueueDrain : public CommandHandlerBase {
public:
    static constexpr unsigned long markerId = 0x7ABC;

    QueueDrain(Camera& camera, MainWindowServices& window) : camera(camera), window(window) {
        handleEventsFor(&camera);
    }
    ~QueueDrain() override { stopHandlingEventsFor(&camera); }

    void run() {
        camera.postEvent(IEvent::command, IEventData(markerId));
        IApplication::current().run();
    }

protected:
    bool command(ICommandEvent& event) override {
        if (event.commandId() != markerId)
            return false;
        if (window.queueButton().text() == "0")
            IApplication::current().exit();
        else
            camera.postEvent(IEvent::command, IEventData(markerId));
        return true;
    }

private:
    Camera& camera;
    MainWindowServices& window;
};

inline std::vector<std::uint32_t> objectNumbers(MainWindowServices& window) {
    std::vector<std::uint32_t> numbers;
    ICnrCtl::ObjectCursor cursor(window.container());
    for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext())
        numbers.push_back(dynamic_cast<ImageRecord*>(cursor.current())->objectNumber);
    return numbers;
}

// Runs the main loop until done() holds, as seen from a watcher thread, or 60 seconds passed;
// false then.
inline bool runMainLoopUntil(const std::function<bool()>& done) {
    std::atomic<bool> met{false};
    std::thread watcher([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        met = done();
        IApplication::callOnMainThread([] { IApplication::current().exit(); });
    });
    IApplication::current().run();
    watcher.join();
    return met;
}
