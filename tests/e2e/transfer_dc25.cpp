// The built program against a simulated Kodak DC25: the card and memory pictures listed under
// their numbered names, their colour thumbnails drawn in the middle of each cell, every picture
// transferred byte for byte, and no delete request after a transfer, though "Delete After
// Transfer" is set (the DC25 deletes nothing).

#include "transfer_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace transfertest;

class Dc25E2e : public TransferE2e {
protected:
    Dc25E2e() : TransferE2e("dc25") {}
};

// The 80 × 60 thumbnail sits 8 columns and 6 rows in from the cell's edges; the rest keeps the
// grey of a new record.
unsigned long centredThumbnailPixel(const camsim::RgbImage& thumbnail, int x, int yFromTop) {
    if (x < 8 || x >= 88 || yFromTop < 6 || yFromTop >= 66)
        return 0xCCCCCC;
    const auto* p = &thumbnail.pixels[(static_cast<std::size_t>(yFromTop - 6) * 80 + (x - 8)) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

TEST_F(Dc25E2e, NumberedPicturesWithColourThumbnailsTransferWithoutADeleteRequest) {
    const auto result =
        run({{"Auto Download Thumbnails", "1"},
             {"Auto Download 24-bit Thumbnails", "1"},
             {"Auto Transfer Images", "1"},
             {"Delete After Transfer", "1"}},
            {"wait-log Connection established.", "wait-idle", "grab-container done.ppm",
             "report done", "command 1051", "wait-idle", "close"},
            {"--check-line"});
    struct Saved {
        const camsim::Picture& picture;
        const char* name;
    };
    ASSERT_EQ(store.card.size(), 2u);
    ASSERT_EQ(store.memory.size(), 2u);
    const std::vector<Saved> saved{{store.card[0], "c0000501.dc2"},
                                   {store.card[1], "c0000502.dc2"},
                                   {store.memory[0], "m0000001.dc2"},
                                   {store.memory[1], "m0000002.dc2"}};

    // Still all four after the transfers: nothing was deleted.
    const auto lines = recordLines(result, "done");
    ASSERT_EQ(lines.size(), saved.size());
    const Grab grab = readGrab("done.ppm");
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i].name);
        EXPECT_EQ(recordField(lines[i], 0), saved[i].name);
        EXPECT_EQ(recordField(lines[i], 1), std::to_string(saved[i].picture.data.size()));
        expectSavedBytes(saved[i].picture, saved[i].name);
        const Placement at = placementOf(lines[i]);
        ASSERT_TRUE(at.drawn);
        ASSERT_LE(at.y1 + 72, grab.height);
        // Above the transfer's red band.
        EXPECT_EQ(mismatches(grab, at, 2,
                             [&](int x, int y) {
                                 return centredThumbnailPixel(saved[i].picture.thumbnail80, x, y);
                             }),
                  0);
        EXPECT_TRUE(bandIs(grab, at, red));
    }
    const auto log = appCrLfLines(appReadFile("ZOTRA.LOG"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Finished transfering file."), 4);
    for (const char* deleteTrace :
         {"WARNING: image delete not supported (DC25)", "Unable to delete file."})
        EXPECT_EQ(std::find(log.begin(), log.end(), deleteTrace), log.end()) << deleteTrace;
}

} // namespace
