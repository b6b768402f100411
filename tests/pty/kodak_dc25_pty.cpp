// The DC25 driver against the simulator on a pseudo-terminal: the listing by picture number,
// transfers byte-identical to the simulator's pictures under their "c"/"m" names, also through
// bad checksums, the centred colour thumbnails, and the ignored card.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "CamsimProcess.h"
#include "ConnectionSettings.h"
#include "DC25Camera.h"
#include "DriverTestFiles.h"
#include "FakeMainWindow.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "camsim/ImageStore.h"

namespace {

using namespace drivertest;
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Runs the driver against a simulator process whose pictures the test also holds in store.
// connect() brings the driver up to a finished listing, and listing() then pairs each record with
// the picture it should match.
class Dc25PtyTest : public ::testing::Test {
protected:
    Dc25PtyTest() : store(camsim::ImageStore::samples("dc25")) {
        folder = freshTestFolder("zotra-dc25-pty-");
    }
    // Copes with a connect that stopped early, leaving no camera or an unconnected one. The driver
    // is destroyed before the folder it writes to.
    ~Dc25PtyTest() override {
        if (camera && camera->connected)
            camera->closePort();
        camera.reset();
        fs::remove_all(folder);
    }

    // Connects as the dispatcher does: port, speed, card, information, listing.
    void connect(const std::vector<std::string>& faults = {}, bool ignoreCard = false) {
        std::vector<std::string> arguments{"--model", "dc25", "--check-line"};
        // Fault switches follow the fixed arguments, so a test without faults gets a well-behaved
        // camera.
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        camsim = std::make_unique<CamsimProcess>(arguments);
        ConnectionSettings& s = window.settings();
        s.cameraType = kodakDC25;
        s.advancedComPort = 1;
        s.advancedComPortName = camsim->slavePath();
        s.timeout = 1;
        s.directory = folder.string() + "/";
        s.ignoreMemoryCard = ignoreCard ? 1 : 0;
        camera = std::make_unique<DC25Camera>(&window);
        // The port already opens at the working rate, and setSpeed() is asked for the same one and
        // must still succeed.
        ASSERT_TRUE(camera->openPort(57600));
        ASSERT_TRUE(camera->setSpeed(57600));
        ASSERT_TRUE(camera->openCard());
        ASSERT_TRUE(camera->getCameraInfo());
        ASSERT_TRUE(camera->getImageList());
    }

    // The records in listing order with the pictures they stand for.
    std::vector<std::pair<ImageRecord*, const camsim::Picture*>> listing() {
        std::vector<const camsim::Picture*> pictures;
        // An ignored card contributes no pictures, so the first record then pairs with the first
        // picture in memory.
        if (!window.settings().ignoreMemoryCard)
            for (const auto& p : store.card)
                pictures.push_back(&p);
        for (const auto& p : store.memory)
            pictures.push_back(&p);
        const auto listed = records(window);
        // A function that returns a value cannot use the fatal form of this check. The loop below
        // therefore stops at the shorter list when the sizes differ.
        EXPECT_EQ(listed.size(), pictures.size());
        std::vector<std::pair<ImageRecord*, const camsim::Picture*>> out;
        for (std::size_t i = 0; i < std::min(listed.size(), pictures.size()); ++i)
            out.emplace_back(listed[i], pictures[i]);
        return out;
    }

    FakeMainWindow window;
    camsim::ImageStore store;
    std::unique_ptr<CamsimProcess> camsim;
    std::unique_ptr<DC25Camera> camera;
    fs::path folder;
};

TEST_F(Dc25PtyTest, PicturesAreListedByNumberAndTransferredThroughBadChecksums) {
    connect({"--bad-checksum-every", "3"});
    EXPECT_EQ(camera->imagesOnCard, store.card.size());
    EXPECT_EQ(camera->imagesInMemory, store.memory.size());
    // The letter gives the store, c for card and m for memory, and the digits give the picture
    // number. Card pictures count from 501 here and those in memory from 1.
    const std::vector<std::string> names{"c0000501.dc2", "c0000502.dc2", "m0000001.dc2",
                                         "m0000002.dc2"};
    const auto pairs = listing();
    ASSERT_EQ(pairs.size(), names.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto [r, picture] = pairs[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(r->fileName, names[i]);
        EXPECT_EQ(r->sizeText, std::to_string(picture->data.size()));
        ASSERT_TRUE(camera->transferImage(r->objectNumber));
        // Packets sent again must neither leave a gap nor appear twice in the file.
        EXPECT_EQ(fileBytes(folder / r->fileName), picture->data);
    }
    // Proves that bad packets did occur, since the transfers alone would also succeed on a clean
    // line.
    EXPECT_GT(window.countLines("...packet failed checksum; requesting again..."), 0);
}

TEST_F(Dc25PtyTest, ColourThumbnailsSitCentredInTheRecords) {
    connect();
    for (auto [r, picture] : listing()) {
        SCOPED_TRACE(r->fileName);
        ASSERT_TRUE(camera->getColourThumbnail(r->objectNumber));
        const camsim::RgbImage& image = picture->thumbnail80;
        // The index below steps 80 pixels a row, so another width would compare the wrong ones.
        ASSERT_EQ(image.width, 80);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                // Three bytes a pixel, row after row: x = 1, y = 1 starts at 3 * 81 = 243. That
                // pixel sits at 9, 7 in the record, because centring leaves 8 columns and 6 rows
                // on each side, which makes 96 by 72 in all.
                const std::size_t at = static_cast<std::size_t>(3 * (y * 80 + x));
                ASSERT_EQ(pixelRgb(*r, x + 8, y + 6),
                          (Bytes{image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]}))
                    << x << "," << y;
            }
    }
}

TEST_F(Dc25PtyTest, AnIgnoredCardListsMemoryOnly) {
    connect({}, true);
    const auto pairs = listing();
    ASSERT_EQ(pairs.size(), store.memory.size());
    for (auto [r, picture] : pairs) {
        EXPECT_TRUE(r->inMemory);
        EXPECT_EQ(r->sizeText, std::to_string(picture->data.size()));
    }
    EXPECT_TRUE(window.hasLine("...bypassing access to the memory card"));
    // The log must show no command 0x65 at all, so the card is left alone on the line and not
    // merely hidden from the listing.
    EXPECT_EQ(window.countLinesStartingWith("sending command 0x65"), 0);
}

} // namespace
