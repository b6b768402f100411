// The built program against a simulated Kodak DC210: deletion on request and after a transfer,
// and a camera that falls silent mid-transfer, with and without "Delete Failed Transfers".

#include "transfer_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace transfertest;

TEST_F(TransferE2e, DeleteRemovesThePicturesFromTheCamera) {
    // Command 1050 connects again to the same simulated camera, so "relisted" shows what the
    // camera still holds, while "deleted" shows only the program's own list.
    const auto result =
        run({}, {"wait-log Connection established.", "wait-idle", "command 1061", "command 1064",
                 "wait-idle", "report deleted", "command 1051", "wait-idle", "command 1050",
                 "wait-log Connection established.", "wait-idle", "report relisted", "command 1051",
                 "wait-idle", "close"});
    EXPECT_EQ(result.value("deleted", "records"), "0");
    EXPECT_EQ(result.value("relisted", "records"), "0");
    // The pictures were deleted without being transferred, so no file may appear.
    EXPECT_TRUE(fs::is_empty("pics"));
}

TEST_F(TransferE2e, DeleteAfterTransferKeepsTheFilesAndEmptiesTheCamera) {
    // "done" is reported once the automatic transfers are over; the second connection then
    // confirms that the camera itself was emptied.
    const auto result =
        run({{"Auto Transfer Images", "1"}, {"Delete After Transfer", "1"}},
            {"wait-log Connection established.", "wait-idle", "report done", "command 1051",
             "wait-idle", "command 1050", "wait-log Connection established.", "wait-idle",
             "report relisted", "command 1051", "wait-idle", "close"});
    EXPECT_EQ(result.value("done", "records"), "0");
    EXPECT_EQ(result.value("relisted", "records"), "0");
    for (const auto& picture : pictures)
        expectTransferred(picture);
}

TEST_F(TransferE2e, ACameraFallingSilentFailsTheTransferAndDeleteFailedTransfersCleansUp) {
    for (const char* deleteFailed : {"1", "0"}) {
        SCOPED_TRACE(std::string("Delete Failed Transfers=") + deleteFailed);
        // The folder is emptied for each round, so a partial file can only come from the round
        // being judged.
        fs::remove_all("pics");
        fs::create_directory("pics");
        // Enough for the connect and the listing, not for the first picture.
        const auto result =
            run({{"Delete Failed Transfers", deleteFailed}, {"Timeout", "1"}},
                {"wait-log Connection established.", "wait-idle", "command 1061", "command 1052",
                 "wait-log Unable to transfer file.", "wait-idle", "grab-container failed.ppm",
                 "report failed-transfer", "command 1051", "wait-idle", "close"},
                {"--silent-after", "20000"});
        const fs::path first = fs::path("pics") / pictures[0].fileName();
        if (std::string(deleteFailed) == "1") {
            // An empty folder shows two things: the partial first file was removed, and no later
            // picture left one.
            EXPECT_TRUE(fs::is_empty("pics"));
        } else {
            // Asserted first, because file_size throws for a missing file. The kept file must be
            // shorter than the picture, as the camera fell silent partway.
            ASSERT_TRUE(fs::exists(first));
            EXPECT_LT(fs::file_size(first), pictures[0].data.size());
        }
        // The blue band of a transfer that began stays.
        const Grab grab = readGrab("failed.ppm");
        // The band is looked up in the first record, the picture whose transfer was cut off; a
        // finished transfer would show red there.
        const auto lines = recordLines(result, "failed-transfer");
        ASSERT_EQ(lines.size(), pictures.size());
        EXPECT_TRUE(bandIs(grab, placementOf(lines[0]), blue));
    }
}

} // namespace
