// The DC25 driver against the simulator on a pseudo-terminal: the listing by picture number,
// transfers byte-identical to the simulator's pictures under their "c"/"m" names, also through
// bad checksums, the centred colour thumbnails, and the ignored card.

#include <gtest/gtest.h>

#include "DC25Camera.h"
#include "DriverTestFiles.h"
#include "ImageRecord.h"
#include "KodakPtyFixture.h"

namespace {

using namespace drivertest;

class Dc25PtyTest : public KodakPtyFixture<DC25Camera> {
protected:
    Dc25PtyTest() : KodakPtyFixture({"dc25", kodakDC25, 57600, 57600, {"--check-line"}}) {}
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
        ASSERT_EQ(image.width, 80);
        ASSERT_TRUE(thumbnailShows(*r, image, 8, 6));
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
