#include "CameraThread.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Camera.h"
#include "ConnectionSettings.h"
#include "DC120Camera.h"
#include "DC210Camera.h"
#include "DC25Camera.h"
#include "ICurrentThread.h"
#include "IException.h"
#include "IFrameWindow.h"
#include "IMessageBox.h"
#include "IThread.h"
#include "MainWindowServices.h"
#include "QuillCamera.h"

struct CameraThread::State {
    explicit State(MainWindowServices* window) : mainWindow(window) {}

    MainWindowServices* const mainWindow;
    std::atomic<Camera*> camera{nullptr};
    // Hands the camera object over between the thread and the owner's destructor, so that a
    // camera made after the owner has gone is still closed.
    std::mutex handOver;
    bool ownerGone = false;
    IThread thread;
};

namespace {

// Every camera thread started and not yet waited for. One whose CameraThread has been deleted
// ends once its camera object has closed; the main window waits for those it started.
std::mutex startedLock;
std::vector<std::shared_ptr<CameraThread::State>> started;

// Takes the started threads that the test selects out of the list.
template <class Test>
std::vector<std::shared_ptr<CameraThread::State>> takeStarted(const Test& test) {
    std::lock_guard<std::mutex> guard(startedLock);
    auto taken = std::stable_partition(started.begin(), started.end(),
                                       [&](const auto& entry) { return !test(*entry); });
    std::vector<std::shared_ptr<CameraThread::State>> result(taken, started.end());
    started.erase(taken, started.end());
    return result;
}

using DriverFactory = Camera* (*)(MainWindowServices*);

template <class Driver> Camera* create(MainWindowServices* window) {
    return new Driver(window);
}

struct DriverRow {
    unsigned type;
    const char* selectedLine;
    DriverFactory create;
};

// One row per camera type number.
const DriverRow driverTable[] = {
    {agfaEPhoto, "-> selected camera type is \"Quill\"", create<QuillCamera>},
    {epsonPhotoPC, "-> selected camera type is \"Quill\"", create<QuillCamera>},
    {kodakDC25, "-> selected camera type is DC25", create<DC25Camera>},
    {kodakDC120, "-> selected camera type is DC120", create<DC120Camera>},
    {kodakDC210, "-> selected camera type is DC210", create<DC210Camera>},
    {olympus, "-> selected camera type is \"Quill\"", create<QuillCamera>},
    {sanyoVPCDSC, "-> selected camera type is \"Quill\"", create<QuillCamera>},
    {sierraSD640, "-> selected camera type is \"Quill\"", create<QuillCamera>},
    {toshibaPDR2, "-> selected camera type is \"Quill\"", create<QuillCamera>},
};

// Searches by number, so the order of the rows does not matter. A number without a row, such as 9,
// gives null, which the caller must check.
const DriverRow* driverFor(unsigned type) {
    for (const DriverRow& row : driverTable) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

void debugLine(MainWindowServices* window, const std::string& text) {
    window->log(std::nullopt, text);
}

void showError(MainWindowServices* window, const std::string& title, const std::string& text) {
    IMessageBox box(&window->frame());
    box.setTitle(title);
    box.show(text, IMessageBox::okButton | IMessageBox::errorIcon);
}

void runCameraThread(CameraThread::State& state) {
    MainWindowServices* window = state.mainWindow;
    try {
        debugLine(window, "-> increase priority for connection thread");
        if (!ICurrentThread::setPriority(ICurrentThread::timeCritical, 31))
            debugLine(window, "-> " + ICurrentThread::priorityReport());
        debugLine(window, "-> creating camera connection object window");
        const unsigned type = window->settings().cameraType;
        const DriverRow* row = driverFor(type);
        if (!row) {
            debugLine(window, "ERROR: camera type \"" + std::to_string(type) + "\" not supported");
            showError(window, "CameraThread Error", "Camera type not supported.");
            window->closeByProgram();
            return;
        }
        debugLine(window, row->selectedLine);
        Camera* created = nullptr;
        try {
            created = row->create(window);
        } catch (const std::bad_alloc&) {
            created = nullptr;
        }
        if (!created)
            return;
        bool ownerGone = false;
        {
            std::lock_guard<std::mutex> guard(state.handOver);
            ownerGone = state.ownerGone;
            if (!ownerGone)
                state.camera = created;
        }
        // Nobody will ask this camera to close any more: ask it here, behind anything queued.
        if (ownerGone) {
            created->postEvent(IEvent::close);
            state.thread.stopProcessingMsgs();
        }
        debugLine(window, "-> running connection thread message loop");
        ICurrentThread::processMsgs();
    } catch (const IException& exception) {
        showError(window, "CameraThread Exception Error", exception.text());
    }
}

// What the started thread runs: it holds the shared state, never the CameraThread itself.
class CameraThreadBody : public IThreadFn {
public:
    explicit CameraThreadBody(std::shared_ptr<CameraThread::State> shared)
        : state(std::move(shared)) {}
    void threadMain() override { runCameraThread(*state); }

private:
    std::shared_ptr<CameraThread::State> state;
};

} // namespace

// The camera reference binds to the atomic inside State, so state must stay declared before camera
// in the class: members are initialised in declaration order.
CameraThread::CameraThread(MainWindowServices* window)
    : state(std::make_shared<State>(window)), mainWindow(window), camera(state->camera) {
    debugLine(mainWindow, "-> camera connection thread created");
}

CameraThread::~CameraThread() {
    Camera* open = nullptr;
    {
        std::lock_guard<std::mutex> guard(state->handOver);
        state->ownerGone = true;
        open = state->camera.exchange(nullptr);
    }
    if (open) {
        debugLine(mainWindow, "-> closing the camera connection object window");
        open->postEvent(IEvent::close);
        // The loop ends behind the close; without a camera made yet, the thread ends by itself.
        state->thread.stopProcessingMsgs();
    }
    debugLine(mainWindow, "-> camera connection thread is ending");
}

void CameraThread::start() {
    // Those that have ended since are waited for now, so that they free what they hold.
    const auto ended = takeStarted([](const State& entry) { return entry.thread.hasEnded(); });
    {
        std::lock_guard<std::mutex> guard(startedLock);
        started.push_back(state);
    }
    for (const auto& entry : ended)
        entry->thread.waitUntilEnded();
    state->thread.start(new CameraThreadBody(state), true, true);
}

void CameraThread::waitForThreadsOf(MainWindowServices* mainWindow) {
    const auto ending =
        takeStarted([mainWindow](const State& entry) { return entry.mainWindow == mainWindow; });
    for (const auto& entry : ending)
        entry->thread.waitUntilEnded();
}

void CameraThread::threadMain() {
    // A local share keeps State alive through the message loop even if this object is deleted
    // meanwhile.
    const std::shared_ptr<State> keep = state;
    runCameraThread(*keep);
}
