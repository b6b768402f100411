// The DC120 driver against the simulator on a pseudo-terminal: both stores listed, transfers
// from card and memory byte-identical to the simulator's pictures, a .KDC from memory converted,
// the ignored card, and the refused delete.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "../unit/kodak_jpeg.h"
#include "CamsimProcess.h"
#include "ConnectionSettings.h"
#include "DC120Camera.h"
#include "DriverTestFiles.h"
#include "FakeMainWindow.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "camsim/ImageStore.h"
#include "camsim/Jpeg.h"
#include "camsim/Samples.h"

namespace {

using namespace drivertest;
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class Dc120PtyTest : public ::testing::Test {
protected:
    Dc120PtyTest() : store(camsim::ImageStore::samples("dc120")) {
        folder = freshTestFolder("zotra-dc120-pty-");
    }
    // Runs after a failed connect too, when there may be no camera or one that never connected.
    // The driver is gone before its target folder is removed.
    ~Dc120PtyTest() override {
        if (camera && camera->connected)
            camera->closePort();
        camera.reset();
        fs::remove_all(folder);
    }

    // Connects as the dispatcher does: port, speed, card, information, listing.
    void connect(bool ignoreCard = false) {
        // The simulator has to run first, because the name of its terminal goes into the settings
        // that the driver opens the port with.
        camsim = std::make_unique<CamsimProcess>(
            std::vector<std::string>{"--model", "dc120", "--check-line"});
        ConnectionSettings& s = window.settings();
        s.cameraType = kodakDC120;
        s.advancedComPort = 1;
        s.advancedComPortName = camsim->slavePath();
        s.timeout = 1;
        s.directory = folder.string() + "/";
        s.ignoreMemoryCard = ignoreCard ? 1 : 0;
        // A .KDC transfer then leaves a .jpg beside the file itself, which the first test decodes.
        s.convertKdcToJpg = 1;
        camera = std::make_unique<DC120Camera>(&window);
        // The port opens at 9600 and moves to 115200 before any other request. A failed step
        // returns from connect() only, so the calling test still runs on.
        ASSERT_TRUE(camera->openPort(9600));
        ASSERT_TRUE(camera->setSpeed(115200));
        ASSERT_TRUE(camera->openCard());
        ASSERT_TRUE(camera->getCameraInfo());
        ASSERT_TRUE(camera->getImageList());
    }

    // Members are destroyed in reverse order, so the window outlives the driver that holds a
    // pointer to it.
    FakeMainWindow window;
    camsim::ImageStore store;
    std::unique_ptr<CamsimProcess> camsim;
    std::unique_ptr<DC120Camera> camera;
    fs::path folder;
};

TEST_F(Dc120PtyTest, BothStoresAreListedAndTransferredByteForByte) {
    connect();
    EXPECT_TRUE(camera->cardOpen);
    EXPECT_EQ(camera->imagesOnCard, store.card.size());
    EXPECT_EQ(camera->imagesInMemory, store.memory.size());
    // The expected order is the card first, then the memory. With two pictures on the card,
    // indexes 0 and 1 would belong to it and index 2 would be the first one in memory.
    std::vector<const camsim::Picture*> pictures;
    for (const auto& p : store.card)
        pictures.push_back(&p);
    for (const auto& p : store.memory)
        pictures.push_back(&p);
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), pictures.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ImageRecord& r = *listed[i];
        SCOPED_TRACE(r.fileName);
        const bool onCard = i < store.card.size();
        EXPECT_EQ(r.fileName, pictures[i]->fileName());
        EXPECT_EQ(r.cameraDirectory, onCard ? "\\PCCARD\\DC120IMG\\" : "\\MEMORY\\");
        EXPECT_EQ(r.onCard, onCard);
        EXPECT_EQ(r.sizeText, std::to_string(pictures[i]->data.size()));
        ASSERT_TRUE(camera->transferImage(r.objectNumber));
        EXPECT_EQ(fileBytes(folder / r.fileName), pictures[i]->data);
    }
    // MEM00002.KDC came from the fifth sample; the converted file shows its pixels.
    const auto converted = kodaktest::decodeJpeg(fileBytes(folder / "MEM00002.jpg"));
    // The same sample encoded at quality 90 gives the reference. Decoded pixels are compared, so
    // the two files need not agree byte for byte.
    const auto original = kodaktest::decodeJpeg(camsim::encodeJpeg(camsim::samplePixels(5), 90));
    ASSERT_TRUE(converted.has_value());
    ASSERT_TRUE(original.has_value());
    EXPECT_TRUE(*converted == *original);
}

TEST_F(Dc120PtyTest, AnIgnoredCardIsNeitherOpenedNorListedAndDeleteIsRefused) {
    connect(true);
    EXPECT_FALSE(camera->cardOpen);
    // Opening the card still reported success in connect(), so the bypass shows in the log and in
    // cardOpen, not as a failure.
    EXPECT_TRUE(window.hasLine("...bypassing access to the memory card"));
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), store.memory.size());
    for (const ImageRecord* r : listed)
        EXPECT_TRUE(r->inMemory);

    EXPECT_FALSE(camera->deleteImage(listed[0]->objectNumber));
    // The refused delete must leave the record in the list as well as the picture in the camera.
    EXPECT_EQ(records(window).size(), store.memory.size());
    // The camera heard nothing of it and still answers.
    ASSERT_TRUE(camera->getCameraInfo());
    EXPECT_EQ(camera->imagesInMemory, store.memory.size());
}

} // namespace
