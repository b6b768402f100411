// Connect, disconnect and purge through the camera connection thread and the DC210 driver,
// against the simulator on a pseudo-terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "CameraRequest.h"
#include "CameraThread.h"
#include "CamsimProcess.h"
#include "CamsimTrace.h"
#include "DispatchFakes.h"
#include "DriverTestFiles.h"
#include "camsim/ImageStore.h"
#include "camsim/Jpeg.h"

namespace {

namespace fs = std::filesystem;

class DispatchPtyTest : public ::testing::Test {
protected:
    DispatchPtyTest() {
        ConnectionSettings& s = window.settings();
        s.cameraType = kodakDC210;
        s.advancedComPort = 1;
        s.timeout = 2;
        s.pauseBetweenCommands = 0;
    }
    ~DispatchPtyTest() override {
        // The thread is checked first because camera() reads through that pointer. Tests that fail
        // early may get here without one.
        if (thread && camera() && camera()->connected) {
            camera()->postRequest(disconnectRequest, 0);
            waitForIdle();
        }
        if (thread) {
            delete thread;
            // Members are destroyed only after this body, so the wait keeps `window` alive until
            // the camera object has reported its end.
            runMainLoopUntil([&] { return window.hasLine("-> destructing camera object window"); });
        }
    }

    void startCamera(const std::string& device) {
        window.settings().advancedComPortName = device;
        thread = new CameraThread(&window);
        thread->start();
        // The thread fills in its camera pointer some time after it starts. Until then camera()
        // would return null.
        ASSERT_TRUE(runMainLoopUntil([&] { return thread->camera.load() != nullptr; }));
    }

    void startSimulator(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--model", "dc210"});
        camsim = std::make_unique<CamsimProcess>(arguments);
    }

    Camera* camera() { return thread->camera; }

    // Returns once the request is posted, not when it is carried out. Call waitForIdle() before
    // checking any result.
    void post(unsigned long id, std::uint32_t objectNumber = 0) {
        IApplication::callOnMainThread([&] { camera()->postRequest(id, objectNumber); });
    }

    std::string queueCount() {
        std::string text;
        IApplication::callOnMainThread([&] { text = window.queueButton().text(); });
        return text;
    }

    // Each request ends within the main loop's bound, a long queue may take longer in all.
    void waitForIdle() {
        for (std::string count = queueCount(); count != "0"; count = queueCount())
            ASSERT_TRUE(runMainLoopUntil([&] { return queueCount() != count; }))
                << "the queue stayed at " << count;
    }

    std::vector<std::string> names() {
        std::vector<std::string> result;
        ICnrCtl::ObjectCursor cursor(window.container());
        for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext())
            result.push_back(dynamic_cast<ImageRecord*>(cursor.current())->fileName);
        return result;
    }

    // The list takes input and repaints again, as closing the port leaves it.
    bool containerEnabledAndRefreshing() {
        bool live = false;
        IApplication::callOnMainThread(
            [&] { live = window.container().isEnabled() && window.container().isRefreshOn(); });
        return live;
    }

    // Finds an exact match anywhere among the recorded texts, not just the latest, so a text from
    // an earlier request counts as well.
    bool statusSeen(const std::string& text) {
        const auto all = window.statusTexts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    RecordingWindow window;
    std::unique_ptr<CamsimProcess> camsim;
    // Owned by the fixture. A test that deletes it early must set it back to null, or the
    // destructor would delete it again.
    CameraThread* thread = nullptr;
};

TEST_F(DispatchPtyTest,
       ConnectListsTheImagesFetchesThumbnailsAndDisconnectEmptiesAndEnablesTheList) {
    startSimulator({});
    startCamera(camsim->slavePath());
    post(connectRequest);
    waitForIdle();
    EXPECT_TRUE(statusSeen("Connection established."));
    EXPECT_TRUE(camera()->connected);
    EXPECT_EQ(names(), (std::vector<std::string>{"DCP00001.JPG", "DCP00002.JPG", "DCP00003.KDC",
                                                 "DCP00004.JPG"}));
    // Thumbnail failures show up only as status texts here, so the absence of both stands for a
    // successful fetch.
    EXPECT_FALSE(statusSeen("Unable to transfer grayscale thumbnail."));
    EXPECT_FALSE(statusSeen("Unable to transfer colour thumbnail."));
    EXPECT_GE(window.menuUpdates.load(), 1);
    post(disconnectRequest);
    waitForIdle();
    EXPECT_FALSE(camera()->connected);
    EXPECT_EQ(window.container().objectCount(), 0u);
    EXPECT_TRUE(containerEnabledAndRefreshing());
    // The exact count comes after the disconnect; before it, one update or more is enough.
    EXPECT_EQ(window.menuUpdates.load(), 2);
}

// `name` becomes part of the test's name, so it must be made of characters gtest accepts there.
// `faults` goes to the simulator, and `noDevice` points the driver at a path that does not exist.
struct FailedConnect {
    const char* name;
    std::vector<std::string> faults;
    bool noDevice;
};

class FailedConnects : public DispatchPtyTest,
                       public ::testing::WithParamInterface<FailedConnect> {};

TEST_P(FailedConnects, CloseThePortAndLeaveTheListEmptyEnabledAndRefreshing) {
    const FailedConnect& c = GetParam();
    // The simulator is started even for the missing device, where its path is simply not used.
    startSimulator(c.faults);
    startCamera(c.noDevice ? "/dev/zotra-no-such-device" : camsim->slavePath());
    post(connectRequest);
    waitForIdle();
    EXPECT_TRUE(statusSeen("Could not establish connection."));
    EXPECT_FALSE(camera()->connected);
    EXPECT_EQ(window.container().objectCount(), 0u);
    EXPECT_TRUE(containerEnabledAndRefreshing());
    EXPECT_EQ(window.menuUpdates.load(), 1);
}

// The count of 0 makes each fault apply from the very start, so the connection fails at its first
// exchange.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedConnects,
    ::testing::Values(FailedConnect{"NoSuchDevice", {}, true},
                      FailedConnect{"SilentCamera", {"--silent-after", "0"}, false},
                      FailedConnect{"RefusedAcknowledgement", {"--no-ack-after", "0"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A Quill camera that claims many pictures and answers one selection in ten: never ten silent
// in a row, and a read time-out for every silent one would keep the listing for minutes (with
// 65535 pictures, days). The connect ends all the same, long before.
TEST_F(DispatchPtyTest, ASparselyAnsweringQuillCameraEndsTheConnect) {
    const fs::path images = drivertest::freshTestFolder("dispatch-sparse-quill-");
    camsim::RgbImage pixels{8, 8, camsim::Bytes(8 * 8 * 3, 0x80)};
    const camsim::Bytes jpeg = camsim::encodeJpeg(pixels, 50);
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "P%03d.JPG", i);
        std::ofstream(images / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<long>(jpeg.size()));
    }
    ConnectionSettings& s = window.settings();
    s.cameraType = sierraSD640;
    s.timeout = 1;
    camsim = std::make_unique<CamsimProcess>(std::vector<std::string>{
        "--model", "sierra", "--images", images.string(), "--answer-select-every", "10"});
    startCamera(camsim->slavePath());
    post(connectRequest);
    waitForIdle();
    EXPECT_TRUE(statusSeen("Camera does not answer; listing given up."));
    EXPECT_TRUE(statusSeen("Could not establish connection."));
    EXPECT_FALSE(camera()->connected);
    EXPECT_EQ(window.container().objectCount(), 0u);
    fs::remove_all(images);
}

using camsimtrace::hostBytes;

TEST_F(DispatchPtyTest, PurgedRequestsCauseNoCameraTraffic) {
    // Without automatic thumbnails, the only traffic to compare is that of connecting and
    // disconnecting.
    window.settings().autoDownloadThumbnails = 0;
    const fs::path dir = fs::temp_directory_path() / ("dispatch-pty-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Round 0 is the plain session and round 1 the one with purged requests. Equal host bytes mean
    // the purged requests sent nothing.
    std::string traces[2];
    for (int purged : {0, 1}) {
        const fs::path trace = dir / ("trace" + std::to_string(purged));
        // Set before the thread starts: the camera thread reads it after every request.
        window.settings().pauseBetweenCommands = purged;
        startSimulator({"--trace", trace.string()});
        startCamera(camsim->slavePath());
        post(connectRequest);
        waitForIdle();
        ASSERT_TRUE(camera()->connected);
        if (purged) {
            // Everything happens in one call on the main thread, and the purge flag is set before
            // the first request is posted, so no request can be taken up ahead of it.
            IApplication::callOnMainThread([&] {
                window.queueButton().setLatchable(true);
                window.queueButton().setLatchState(true);
                camera()->purgeRequests = true;
                ICnrCtl::ObjectCursor cursor(window.container());
                for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext()) {
                    const auto number = dynamic_cast<ImageRecord*>(cursor.current())->objectNumber;
                    camera()->postRequest(colourThumbnailRequest, number);
                    camera()->postRequest(transferRequest, number);
                }
            });
            waitForIdle();
            // The test clears neither the flag nor the latch, so finding both reset shows that the
            // purge ended by itself.
            EXPECT_FALSE(camera()->purgeRequests);
            std::string latched = "?";
            IApplication::callOnMainThread(
                [&] { latched = window.queueButton().latchState() ? "latched" : "released"; });
            EXPECT_EQ(latched, "released");
        }
        post(disconnectRequest);
        waitForIdle();
        delete thread;
        // Lets the next round start a thread of its own and keeps the destructor from deleting
        // this one twice.
        thread = nullptr;
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return window.hasLine("-> destructing camera object window"); }));
        camsim->stop();
        traces[purged] = hostBytes(trace);
        // Without this, the second round's wait for the destruction line would be met at once by
        // the line from the first.
        window.clearRecords();
    }
    fs::remove_all(dir);
    // Two empty traces would be equal as well, so the comparison means something only if the first
    // holds traffic.
    EXPECT_FALSE(traces[0].empty());
    EXPECT_EQ(traces[1], traces[0]);
}

// Every picture transferred and deleted after it, from a Quill camera whose delete answers too
// late (it erases for longer than the read time-out, or for longer than the whole wait for its
// answer, so that the rest after it goes unanswered too) or never; each picture in turn, or all
// transfers first and the deletes they queue after them. Every picture ends on disk under its own
// name and the camera ends empty, so none is deleted that was not saved; and no request after
// the camera is done with a delete fails to reach it.
struct LateDelete {
    const char* name;
    std::vector<std::string> flags;
    bool transfersFirst;
};

class LateDeleteAnswers : public DispatchPtyTest,
                          public ::testing::WithParamInterface<LateDelete> {};

TEST_P(LateDeleteAnswers, NeitherLoseNorMisnameAPicture) {
    const fs::path dir = drivertest::freshTestFolder("dispatch-late-delete-");
    ConnectionSettings& s = window.settings();
    s.cameraType = sierraSD640;
    s.timeout = 1;
    s.baudRate = 57600;
    s.autoDownloadThumbnails = 0;
    s.deleteAfterTransfer = 1;
    s.directory = dir.string() + "/";
    std::vector<std::string> arguments{"--model", "sierra", "--check-line"};
    arguments.insert(arguments.end(), GetParam().flags.begin(), GetParam().flags.end());
    camsim = std::make_unique<CamsimProcess>(arguments);
    startCamera(camsim->slavePath());
    post(connectRequest);
    waitForIdle();
    ASSERT_TRUE(camera()->connected);
    std::vector<std::uint32_t> objectNumbers;
    ICnrCtl::ObjectCursor cursor(window.container());
    for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext())
        objectNumbers.push_back(dynamic_cast<ImageRecord*>(cursor.current())->objectNumber);
    const std::vector<camsim::Picture> pictures = camsim::ImageStore::samples("sierra").memory;
    ASSERT_EQ(objectNumbers.size(), pictures.size());
    for (std::uint32_t objectNumber : objectNumbers) {
        post(transferRequest, objectNumber);
        if (!GetParam().transfersFirst)
            waitForIdle();
    }
    waitForIdle();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%08zu.jpg", i + 1);
        EXPECT_EQ(drivertest::fileBytes(dir / name), pictures[i].data) << name;
    }
    EXPECT_FALSE(statusSeen("Unable to connect to camera."));
    EXPECT_FALSE(statusSeen("Unable to transfer file."));
    // The last delete may still be unsettled; a new connect counts afresh.
    post(disconnectRequest);
    waitForIdle();
    post(connectRequest);
    waitForIdle();
    EXPECT_EQ(window.container().objectCount(), 0u);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Camsim, LateDeleteAnswers,
    ::testing::Values(LateDelete{"slowDelete", {"--slow-delete", "2000"}, false},
                      LateDelete{"completionNeverComes", {"--no-completion-after", "0"}, false},
                      LateDelete{"erasingPastTheWaitInTurn", {"--slow-delete", "9000"}, false},
                      LateDelete{
                          "erasingPastTheWaitTransfersFirst", {"--slow-delete", "9000"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
