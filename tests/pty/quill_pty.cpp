// The Quill family driver against the simulator on a pseudo-terminal: connect and list inside a
// wake-up and rest, transfers byte-identical to the simulator's pictures, a decoded thumbnail,
// and a camera that refuses one picture and sends small packets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "CamsimProcess.h"
#include "ConnectionSettings.h"
#include "DriverTestFiles.h"
#include "FakeMainWindow.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "QuillCamera.h"
#include "camsim/ImageStore.h"

namespace {

using namespace drivertest;
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Runs the driver against a simulator process and compares with the same sample pictures held in
// store. This camera rests between requests, so connect() ends with the link at rest and later
// requests go through session(), which wakes it and puts it back.
class QuillPtyTest : public ::testing::Test {
protected:
    QuillPtyTest() : store(camsim::ImageStore::samples("sierra")) {
        folder = freshTestFolder("zotra-quill-pty-");
    }
    // A failed connect may leave no camera or an unconnected one. The driver goes before its
    // folder does.
    ~QuillPtyTest() override {
        if (camera && camera->connected)
            camera->closePort();
        camera.reset();
        fs::remove_all(folder);
    }

    // Connects as the dispatcher does: port at rest, wake-up, information, listing, rest.
    void connect(const std::vector<std::string>& faults = {}) {
        std::vector<std::string> arguments{"--model", "sierra", "--check-line"};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        camsim = std::make_unique<CamsimProcess>(arguments);
        ConnectionSettings& s = window.settings();
        s.cameraType = sierraSD640;
        s.advancedComPort = 1;
        s.advancedComPortName = camsim->slavePath();
        s.timeout = 1;
        // The rate in the settings differs from the 9600 that the port is opened with.
        s.baudRate = 57600;
        s.directory = folder.string() + "/";
        s.deleteAfterTransfer = 0;
        camera = std::make_unique<QuillCamera>(&window);
        ASSERT_TRUE(camera->openPort(9600));
        // Information and listing share one waking period, and the power-down after them leaves
        // the camera ready for the first session().
        ASSERT_TRUE(camera->powerUp());
        ASSERT_TRUE(camera->getCameraInfo());
        ASSERT_TRUE(camera->getImageList());
        ASSERT_TRUE(camera->powerDown());
        // At rest the port stands at 19200, neither the rate it was opened with nor the one in the
        // settings.
        EXPECT_EQ(camera->portSpeed, 19200u);
    }

    // One request between a wake-up and a rest.
    template <class Operation> bool session(Operation operation) {
        // Without a wake-up the operation is not tried and the result is false. After a wake-up
        // the camera is put to rest even if the operation failed. A failed power-down is reported
        // as its own test failure and does not change the result.
        if (!camera->powerUp())
            return false;
        const bool result = operation();
        EXPECT_TRUE(camera->powerDown());
        return result;
    }

    FakeMainWindow window;
    camsim::ImageStore store;
    std::unique_ptr<CamsimProcess> camsim;
    std::unique_ptr<QuillCamera> camera;
    fs::path folder;
};

TEST_F(QuillPtyTest, ConnectListAndTransferEveryPicture) {
    // The thumbnail part below uses the first picture, so an empty store must stop the test here.
    ASSERT_FALSE(store.memory.empty());
    connect();
    ASSERT_EQ(camera->imagesInMemory, store.memory.size());
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), store.memory.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ImageRecord* record = listed[i];
        SCOPED_TRACE(record->fileName);
        char name[32];
        // Files are named by position counted from 1, padded to eight digits: index 0 gives
        // 00000001.jpg.
        std::snprintf(name, sizeof name, "%08zu.jpg", i + 1);
        EXPECT_EQ(record->fileName, name);
        EXPECT_EQ(record->sizeText, std::to_string(store.memory[i].data.size()));
        ASSERT_TRUE(session([&] { return camera->transferImage(record->objectNumber); }));
        EXPECT_EQ(fileBytes(folder / record->fileName), store.memory[i].data);
    }

    // The thumbnail lands in the middle of the bitmap, close to the simulator's own picture.
    ImageRecord* first = listed[0];
    ASSERT_TRUE(session([&] { return camera->getColourThumbnail(first->objectNumber); }));
    // The transfer also leaves the thumbnail file in the folder, and its size supplies both
    // numbers of the expected line. A file of 3000 bytes needs "finished reading 3000 of 3000".
    EXPECT_TRUE(window.hasLine("..." + std::string("finished reading ") +
                               std::to_string(fs::file_size(folder / "t0000001.jpg")) + " of " +
                               std::to_string(fs::file_size(folder / "t0000001.jpg"))));
    const camsim::RgbImage& want = store.memory[0].thumbnail80;
    // Compares one pixel, column 40 and row 30 of the thumbnail. Centring shifts it by 8 and 6, to
    // column 48 and row 36. The bitmap stores its bottom row first, so the row is counted back
    // from the last one, and column 48 starts at byte 144 of that row.
    const std::size_t at = static_cast<std::size_t>(
        (thumbnailHeight - 1 - (6 + 30)) * thumbnailRowBytes + 3 * (8 + 40));
    const std::size_t from = static_cast<std::size_t>((30 * want.width + 40) * 3);
    const std::vector<unsigned char> bits = thumbnailCopy(*first);
    // The bitmap keeps blue, green, red and the picture red, green, blue, so c = 0 compares the
    // red at byte 2 with the red at byte 0. The tolerance allows for the losses of JPEG.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(bits[at + 2 - c], want.pixels[from + c], 24) << c;
}

TEST_F(QuillPtyTest, ARefusedPictureIsLeftOutAndSmallPacketsStillMakeTheFile) {
    // The simulator is told to refuse picture 2, so there has to be one.
    ASSERT_GE(store.memory.size(), 2u);
    connect({"--refuse-select", "2", "--packet-size", "700", "--signature-count", "3"});
    EXPECT_TRUE(window.hasLine("ERROR; could not select image #2"));
    EXPECT_GE(window.countLines("found power up signature byte"), 3);
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), store.memory.size() - 1);
    ImageRecord* last = listed.back();
    // The camera's number counts from 1 and keeps its gap. With picture 2 left out, the third
    // picture is second in the list but still has number 3, and its data is at index 2.
    const Bytes& want = store.memory[last->cameraNumber - 1].data;
    ASSERT_TRUE(session([&] { return camera->transferImage(last->objectNumber); }));
    EXPECT_EQ(fileBytes(folder / last->fileName), want);
}

// Faults that used to leave the link broken: each request that meets one ends with the camera
// back at rest, and the next request on the same connection goes through.
enum class LinkFault { oversizePacket, emptyPicture, slowDelete, lostDeleteCompletion };

// One row of the table: the flags make the simulator misbehave, and fault picks the matching
// checks in the test. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct LinkFaultCase {
    const char* name;
    LinkFault fault;
    std::vector<std::string> flags;
};

class QuillLinkFaults : public QuillPtyTest, public ::testing::WithParamInterface<LinkFaultCase> {};

TEST_P(QuillLinkFaults, LeaveTheLinkWorkingForTheNextRequest) {
    const LinkFaultCase& c = GetParam();
    // The faults are in force from the start, and the listing must still come through complete.
    connect(c.flags);
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), store.memory.size());
    ASSERT_GE(listed.size(), 3u);
    // Numbers are kept instead of the record pointers, because a delete takes records away while
    // the test goes on asking for them.
    const std::uint32_t first = listed[0]->objectNumber;
    const std::uint32_t second = listed[1]->objectNumber;
    const std::uint32_t third = listed[2]->objectNumber;
    // Gives false when the record is gone. The name is copied before the session, so the file can
    // be checked without relying on the record afterwards. The file is compared only if the
    // transfer itself succeeded.
    auto transferred = [&](std::uint32_t objectNumber, const Bytes& want) {
        ImageRecord* record = findImageRecord(objectNumber);
        if (!record)
            return false;
        const std::string name = record->fileName;
        return session([&] { return camera->transferImage(objectNumber); }) &&
               fileBytes(folder / name) == want;
    };
    switch (c.fault) {
    case LinkFault::oversizePacket:
        EXPECT_FALSE(session([&] { return camera->transferImage(first); }));
        EXPECT_TRUE(window.hasLine("...ERROR: packet announces 3000 bytes where at most 2048 fit"));
        // The next request is a different one, a delete, and its answer must not be mixed up with
        // what was left of the refused packet.
        EXPECT_TRUE(session([&] { return camera->deleteImage(first); }));
        EXPECT_EQ(records(window).size(), store.memory.size() - 1);
        break;
    case LinkFault::emptyPicture:
        // The picture without data is listed with the ending .cam in place of .jpg. Fetching it
        // counts as a success with empty contents, and a normal picture must still come through
        // after it.
        ASSERT_EQ(listed[1]->fileName, "00000002.cam");
        EXPECT_TRUE(transferred(second, {}));
        EXPECT_TRUE(transferred(first, store.memory[0].data));
        break;
    case LinkFault::slowDelete:
        // The camera erases for longer than the read time-out; its late answer still counts.
        EXPECT_TRUE(session([&] { return camera->deleteImage(first); }));
        EXPECT_EQ(findImageRecord(first), nullptr);
        EXPECT_TRUE(transferred(second, store.memory[1].data));
        break;
    case LinkFault::lostDeleteCompletion:
        // The delete's outcome is unknown until the camera's picture count tells: it took place,
        // so the later pictures moved down and are fetched and deleted by their new numbers.
        EXPECT_FALSE(session([&] { return camera->deleteImage(first); }));
        // The second picture now has number 1 in the camera, but its data must still match index 1
        // of the test's own store, which no delete touches.
        EXPECT_TRUE(transferred(second, store.memory[1].data));
        EXPECT_EQ(findImageRecord(first), nullptr);
        EXPECT_EQ(findImageRecord(second)->cameraNumber, 1u);
        // This completion is lost as well. The third picture has then moved from number 3 to 2 and
        // on to 1, and is still found by its object number.
        EXPECT_FALSE(session([&] { return camera->deleteImage(second); }));
        EXPECT_TRUE(transferred(third, store.memory[2].data));
        EXPECT_EQ(findImageRecord(second), nullptr);
        break;
    }
    // Whatever the fault was, the driver must not have given up the connection.
    EXPECT_TRUE(camera->connected);
}

INSTANTIATE_TEST_SUITE_P(
    Camsim, QuillLinkFaults,
    ::testing::Values(
        LinkFaultCase{"oversizePacket", LinkFault::oversizePacket, {"--packet-size", "3000"}},
        LinkFaultCase{"emptyPicture", LinkFault::emptyPicture, {"--empty-picture", "2"}},
        LinkFaultCase{"slowDelete", LinkFault::slowDelete, {"--slow-delete", "2000"}},
        LinkFaultCase{"lostDeleteCompletion",
                      LinkFault::lostDeleteCompletion,
                      {"--no-completion-after", "0"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
