// The DC120 driver against the simulator on a pseudo-terminal: both stores listed, transfers
// from card and memory byte-identical to the simulator's pictures, a .KDC from memory converted,
// the ignored card, and the refused delete.

#include <gtest/gtest.h>

#include "DC120Camera.h"
#include "DriverTestFiles.h"
#include "ImageRecord.h"
#include "KodakJpeg.h"
#include "KodakPtyFixture.h"
#include "camsim/Jpeg.h"
#include "camsim/Samples.h"

namespace {

using namespace drivertest;

class Dc120PtyTest : public KodakPtyFixture<DC120Camera> {
protected:
    Dc120PtyTest() : KodakPtyFixture({"dc120", kodakDC120, 9600, 115200, {"--check-line"}}) {}
};

TEST_F(Dc120PtyTest, BothStoresAreListedAndTransferredByteForByte) {
    connect();
    EXPECT_TRUE(camera->cardOpen);
    EXPECT_EQ(camera->imagesOnCard, store.card.size());
    EXPECT_EQ(camera->imagesInMemory, store.memory.size());
    const auto pairs = listing();
    ASSERT_EQ(pairs.size(), store.card.size() + store.memory.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto [r, picture] = pairs[i];
        SCOPED_TRACE(r->fileName);
        const bool onCard = i < store.card.size();
        EXPECT_EQ(r->fileName, picture->fileName());
        EXPECT_EQ(r->cameraDirectory, onCard ? "\\PCCARD\\DC120IMG\\" : "\\MEMORY\\");
        EXPECT_EQ(r->onCard, onCard);
        EXPECT_EQ(r->sizeText, std::to_string(picture->data.size()));
        ASSERT_TRUE(camera->transferImage(r->objectNumber));
        EXPECT_EQ(fileBytes(folder / r->fileName), picture->data);
    }
    // MEM00002.KDC came from the fifth sample; the converted file shows its pixels.
    const auto converted = kodaktest::decodeJpeg(fileBytes(folder / "MEM00002.jpg"));
    const auto original = kodaktest::decodeJpeg(camsim::encodeJpeg(camsim::samplePixels(5), 90));
    ASSERT_TRUE(converted.has_value());
    ASSERT_TRUE(original.has_value());
    EXPECT_TRUE(*converted == *original);
}

TEST_F(Dc120PtyTest, AnIgnoredCardIsNeitherOpenedNorListedAndDeleteIsRefused) {
    connect({}, true);
    EXPECT_FALSE(camera->cardOpen);
    EXPECT_TRUE(window.hasLine("...bypassing access to the memory card"));
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), store.memory.size());
    for (const ImageRecord* r : listed)
        EXPECT_TRUE(r->inMemory);

    EXPECT_FALSE(camera->deleteImage(listed[0]->objectNumber));
    EXPECT_EQ(records(window).size(), store.memory.size());
    // The camera heard nothing of it and still answers.
    ASSERT_TRUE(camera->getCameraInfo());
    EXPECT_EQ(camera->imagesInMemory, store.memory.size());
}

} // namespace
