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

class QuillPtyTest : public ::testing::Test {
protected:
    QuillPtyTest() : store(camsim::ImageStore::samples("sierra")) {
        folder = freshTestFolder("zotra-quill-pty-");
    }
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
        s.baudRate = 57600;
        s.directory = folder.string() + "/";
        s.deleteAfterTransfer = 0;
        camera = std::make_unique<QuillCamera>(&window);
        ASSERT_TRUE(camera->openPort(9600));
        ASSERT_TRUE(camera->powerUp());
        ASSERT_TRUE(camera->getCameraInfo());
        ASSERT_TRUE(camera->getImageList());
        ASSERT_TRUE(camera->powerDown());
        EXPECT_EQ(camera->portSpeed, 19200u);
    }

    // One request between a wake-up and a rest.
    template <class Operation> bool session(Operation operation) {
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
    ASSERT_FALSE(store.memory.empty());
    connect();
    ASSERT_EQ(camera->imagesInMemory, store.memory.size());
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), store.memory.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ImageRecord* record = listed[i];
        SCOPED_TRACE(record->fileName);
        char name[32];
        std::snprintf(name, sizeof name, "%08zu.jpg", i + 1);
        EXPECT_EQ(record->fileName, name);
        EXPECT_EQ(record->sizeText, std::to_string(store.memory[i].data.size()));
        ASSERT_TRUE(session([&] { return camera->transferImage(record->objectNumber); }));
        EXPECT_EQ(fileBytes(folder / record->fileName), store.memory[i].data);
    }

    // The thumbnail lands in the middle of the bitmap, close to the simulator's own picture.
    ImageRecord* first = listed[0];
    ASSERT_TRUE(session([&] { return camera->getColourThumbnail(first->objectNumber); }));
    EXPECT_TRUE(window.hasLine("..." + std::string("finished reading ") +
                               std::to_string(fs::file_size(folder / "t0000001.jpg")) + " of " +
                               std::to_string(fs::file_size(folder / "t0000001.jpg"))));
    const camsim::RgbImage& want = store.memory[0].thumbnail80;
    const std::size_t at = static_cast<std::size_t>(
        (thumbnailHeight - 1 - (6 + 30)) * thumbnailRowBytes + 3 * (8 + 40));
    const std::size_t from = static_cast<std::size_t>((30 * want.width + 40) * 3);
    const std::vector<unsigned char> bits = thumbnailCopy(*first);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(bits[at + 2 - c], want.pixels[from + c], 24) << c;
}

TEST_F(QuillPtyTest, ARefusedPictureIsLeftOutAndSmallPacketsStillMakeTheFile) {
    ASSERT_GE(store.memory.size(), 2u);
    connect({"--refuse-select", "2", "--packet-size", "700", "--signature-count", "3"});
    EXPECT_TRUE(window.hasLine("ERROR; could not select image #2"));
    EXPECT_GE(window.countLines("found power up signature byte"), 3);
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), store.memory.size() - 1);
    ImageRecord* last = listed.back();
    const Bytes& want = store.memory[last->cameraNumber - 1].data;
    ASSERT_TRUE(session([&] { return camera->transferImage(last->objectNumber); }));
    EXPECT_EQ(fileBytes(folder / last->fileName), want);
}

} // namespace
