// The built program against a simulated Quill family camera (a Sanyo): the connect, the colour
// thumbnails decoded into the middle of each cell, transfers byte for byte, "Delete After
// Transfer" deleting just the pictures that were saved, by the camera's numbers as they shift
// down after each deletion, and a disconnect that puts the camera back to its rest speed, so
// that the next connect finds it there.

#include "CamsimTrace.h"
#include "KodakJpeg.h"
#include "camsim/quill/QuillSim.h"
#include "transfer_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace transfertest;

class QuillE2e : public TransferE2e {
protected:
    QuillE2e() : TransferE2e("sanyo") {}
};

using Wire = std::vector<unsigned>;

// Every byte the program sent, in order, from camsim's transcript.
Wire hostWire(const std::string& trace) {
    std::istringstream in(camsimtrace::hostBytes(trace));
    Wire bytes;
    for (unsigned byte = 0; in >> std::hex >> byte;)
        bytes.push_back(byte);
    return bytes;
}

bool startsAt(const Wire& wire, std::size_t at, const Wire& packet) {
    return at + packet.size() <= wire.size() &&
           std::equal(packet.begin(), packet.end(), wire.begin() + static_cast<long>(at));
}

// The picture each delete action (7) removed: the number last written to the selection
// register (4) before it.
std::vector<unsigned> deletedNumbers(const Wire& wire) {
    const Wire deleteAction{0x1B, 0x43, 0x03, 0x00, 0x02, 0x07, 0x00, 0x09, 0x00};
    const Wire selectHead{0x1B, 0x43, 0x06, 0x00, 0x00, 0x04};
    std::vector<unsigned> numbers;
    unsigned selected = 0;
    for (std::size_t at = 0; at < wire.size(); ++at) {
        if (startsAt(wire, at, selectHead) && at + 10 <= wire.size())
            selected =
                wire[at + 6] | (wire[at + 7] << 8) | (wire[at + 8] << 16) | (wire[at + 9] << 24);
        if (startsAt(wire, at, deleteAction))
            numbers.push_back(selected);
    }
    return numbers;
}

// The decoded thumbnail sits 8 columns and 6 rows in from the cell's edges; the rest keeps the
// grey of a new record.
unsigned long placedPixel(const kodaktest::DecodedJpeg& thumbnail, int x, int yFromTop) {
    if (x < 8 || x >= 88 || yFromTop < 6 || yFromTop >= 66)
        return 0xCCCCCC;
    const auto* p =
        &thumbnail.rgb[(static_cast<std::size_t>(yFromTop - 6) * thumbnail.width + (x - 8)) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

TEST_F(QuillE2e, ThumbnailsTransfersDeleteAfterTransferAndARestingDisconnect) {
    // Two pictures are on disk already: without "Overwrite Duplicates" their transfers save
    // nothing, so those two must stay in the camera.
    const std::string older = "an older picture of the same name";
    appWriteFile("pics/00000001.jpg", older);
    appWriteFile("pics/00000003.jpg", older);
    const auto result =
        run({{"Auto Download Thumbnails", "1"},
             {"Auto Download 24-bit Thumbnails", "1"},
             {"Delete After Transfer", "1"},
             {"Overwrite Duplicates", "0"},
             {"Timeout", "1"}},
            {"wait-log Connection established.", "wait-idle", "grab-container thumbnails.ppm",
             "report thumbnails", "command 1061", "command 1052", "wait-idle", "report transferred",
             "command 1051", "wait-idle", "command 1050", "wait-log Connection established.",
             "wait-idle", "report relisted", "command 1051", "wait-idle", "close"},
            {"--check-line", "--trace", "trace.txt"});
    const auto& pictures = store.memory;
    ASSERT_EQ(pictures.size(), 4u);

    // The listing and the thumbnails, as the camera's JFIF files decode.
    camsim::ImageStore served = camsim::ImageStore::samples(model);
    camsim::QuillSim camera(model, served, camsim::Faults{});
    const auto listed = recordLines(result, "thumbnails");
    ASSERT_EQ(listed.size(), pictures.size());
    const Grab grab = readGrab("thumbnails.ppm");
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::string name = "0000000" + std::to_string(i + 1) + ".jpg";
        SCOPED_TRACE(name);
        EXPECT_EQ(recordField(listed[i], 0), name);
        EXPECT_EQ(recordField(listed[i], 1), std::to_string(pictures[i].data.size()));
        const auto thumbnail =
            kodaktest::decodeJpeg(camera.thumbnailFile(static_cast<unsigned>(i + 1)));
        ASSERT_TRUE(thumbnail.has_value());
        ASSERT_EQ(thumbnail->width, 80u);
        ASSERT_EQ(thumbnail->height, 60u);
        const Placement at = placementOf(listed[i]);
        ASSERT_TRUE(at.drawn);
        ASSERT_LE(at.y1 + 72, grab.height);
        EXPECT_EQ(
            mismatches(grab, at, 0, [&](int x, int y) { return placedPixel(*thumbnail, x, y); }),
            0);
    }

    // Pictures 2 and 4 were saved and deleted; 1 and 3 were not saved and stay.
    expectSavedBytes(pictures[1], "00000002.jpg");
    expectSavedBytes(pictures[3], "00000004.jpg");
    EXPECT_EQ(appReadFile("pics/00000001.jpg"), older);
    EXPECT_EQ(appReadFile("pics/00000003.jpg"), older);
    const auto left = recordLines(result, "transferred");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(recordField(left[0], 0), "00000001.jpg");
    EXPECT_EQ(recordField(left[1], 0), "00000003.jpg");
    // Picture 2 went first; picture 4 had become the camera's third by then.
    const Wire wire = hostWire("trace.txt");
    EXPECT_EQ(deletedNumbers(wire), (std::vector<unsigned>{2, 3}));

    // The camera was found at rest again and holds the two pictures that were not saved.
    const auto relisted = recordLines(result, "relisted");
    ASSERT_EQ(relisted.size(), 2u);
    EXPECT_EQ(recordField(relisted[0], 1), std::to_string(pictures[0].data.size()));
    EXPECT_EQ(recordField(relisted[1], 1), std::to_string(pictures[2].data.size()));
    // The last thing on the line is the speed register set back to its rest code.
    const Wire restSpeed{0x1B, 0x53, 0x06, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00};
    ASSERT_GE(wire.size(), restSpeed.size());
    EXPECT_TRUE(startsAt(wire, wire.size() - restSpeed.size(), restSpeed));
}

} // namespace
