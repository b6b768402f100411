// Image records: names, dates, numbering, bands and the lookups over the main window's container.

#include <gtest/gtest.h>

#include <clocale>

#include "DriverTestFiles.h"
#include "FakeMainWindow.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"

namespace {

// Packs a date as FAT directories do: day in bits 0 to 4, month in bits 5 to 8, and years since
// 1980 from bit 9. 1 January 2001 is 1 + 32 + 21 * 512 = 10785, the 0x2A21 used further down.
constexpr std::uint16_t fatDate(int day, int month, int yearField) {
    return static_cast<std::uint16_t>(day | month << 5 | yearField << 9);
}
// Seconds are stored halved to fit five bits, so 12:34:56 is passed as 28, 34, 12 and packs to
// 0x645C.
constexpr std::uint16_t fatTime(int twoSeconds, int minute, int hour) {
    return static_cast<std::uint16_t>(twoSeconds | minute << 5 | hour << 11);
}

// Card and memory records differ in the leading letter and carry seven digits. The form with only
// a number and a size has eight digits, and its extension depends on the size: zero gives .cam,
// anything else here .jpg.
TEST(ImageRecordNames, FollowTheForm) {
    ImageRecord card(501, 1000, true, false);
    ImageRecord memory(3, 1000, false, true);
    ImageRecord quill(12, 5000);
    ImageRecord quillNoSize(12, 0);
    EXPECT_EQ(card.fileName, "c0000501.dc2");
    EXPECT_EQ(memory.fileName, "m0000003.dc2");
    EXPECT_EQ(quill.fileName, "00000012.jpg");
    EXPECT_EQ(quillNoSize.fileName, "00000012.cam");
    EXPECT_EQ(card.cameraNumber, 501u);
    EXPECT_EQ(card.objectNumber, 501u);
    EXPECT_TRUE(quill.inMemory);
    EXPECT_FALSE(quill.onCard);
    EXPECT_EQ(quill.cameraDirectory, "");
    EXPECT_EQ(quill.sizeText, "5000");
    EXPECT_EQ(quillNoSize.sizeText, "0");
}

TEST(ImageRecordDates, DecodeFatWordsAndFormatInTheCLocale) {
    // The month name in the date text depends on the locale, so it is pinned before the record is
    // built.
    std::setlocale(LC_ALL, "C");
    ImageRecord record("\\PCCARD\\DCIMAGES\\", "DCP00001.JPG", 123456, fatDate(1, 1, 21),
                       fatTime(28, 34, 12), true, false);
    EXPECT_EQ(record.day, 1);
    EXPECT_EQ(record.month, 1);
    EXPECT_EQ(record.year, 2001);
    EXPECT_EQ(record.hour, 12);
    EXPECT_EQ(record.minute, 34);
    EXPECT_EQ(record.second, 56);
    EXPECT_EQ(record.dateText, "01 Jan 2001");
    EXPECT_EQ(record.timeText, "12:34:56");
    EXPECT_EQ(record.cameraDirectory, "\\PCCARD\\DCIMAGES\\");
    EXPECT_EQ(record.fileName, "DCP00001.JPG");
    EXPECT_EQ(record.sizeText, "123456");

    // Two-second units run to 62 and hours to 31: the time text wraps like a clock; a date that
    // names no day keeps its numbers.
    ImageRecord odd("\\", "X.JPG", 1, fatDate(0, 13, 0), fatTime(31, 59, 23), false, true);
    // The field keeps the raw value, 31 * 2 = 62. Only the text is carried over: 23:59:62 reads
    // 00:00:02.
    EXPECT_EQ(odd.second, 62);
    EXPECT_EQ(odd.timeText, "00:00:02");
    EXPECT_EQ(odd.month, 13);
    EXPECT_EQ(odd.dateText, "00 ??? 1980");
}

TEST(ImageRecordNumbers, ContinueAcrossReconnects) {
    // The counter is global to the program, so it is set to zero here; otherwise the expected
    // numbers would depend on which tests ran before.
    nextObjectNumber = 0;
    ImageRecord first("\\", "A.JPG", 1, 0x2A21, 0, true, false);
    EXPECT_EQ(first.objectNumber, 0u);
    EXPECT_EQ(first.cameraNumber, 0u);
    ImageRecord second("\\", "B.JPG", 1, 0x2A21, 0, true, false);
    EXPECT_EQ(second.objectNumber, 1u);
    // Nothing resets the count: a later connection goes on from here.
    ImageRecord afterReconnect("\\", "A.JPG", 1, 0x2A21, 0, true, false);
    EXPECT_EQ(afterReconnect.objectNumber, 2u);
    EXPECT_EQ(nextObjectNumber, 3u);
    // The DC25 and Quill forms take the camera's numbers and leave the count alone.
    ImageRecord dc25(7, 1, false, true);
    EXPECT_EQ(nextObjectNumber, 3u);
}

// The window registers itself as the main window, which is how the free functions under test reach
// its container and log without being given either.
class ImageRecordInContainer : public ::testing::Test {
protected:
    // The number serves as both camera number and object number, until a test changes one of them.
    // The returned pointer lets the test inspect the record while it sits in the container.
    ImageRecord* add(std::uint32_t number) {
        auto* record = new ImageRecord(number, 100);
        window.container().addObject(record);
        return record;
    }
    FakeMainWindow window;
};

TEST_F(ImageRecordInContainer, TheBandsPaintExactlyTheBottomTwoRows) {
    ImageRecord* record = add(1);
    // Every thumbnail byte starts at 204, so pixels that a band has not touched can be told from
    // painted ones.
    for (unsigned char byte : drivertest::thumbnailCopy(*record))
        ASSERT_EQ(byte, 204);
    auto expectBand = [&](unsigned char b, unsigned char g, unsigned char r) {
        // A new copy is taken on each call, because marking the record changes its bits.
        const std::vector<unsigned char> bits = drivertest::thumbnailCopy(*record);
        for (std::size_t i = 0; i < thumbnailBytes; i += 3) {
            // The bitmap is stored bottom row first, so the bottom two rows are the first bytes of
            // the buffer. Colours are in the order blue, green, red.
            const bool band = i < 2 * thumbnailRowBytes;
            ASSERT_EQ(bits[i], band ? b : 204) << i;
            ASSERT_EQ(bits[i + 1], band ? g : 204) << i;
            ASSERT_EQ(bits[i + 2], band ? r : 204) << i;
        }
    };
    record->markTransferring();
    expectBand(255, 0, 0);
    // Marking again must paint over the blue band completely; a leftover 255 in the first byte of
    // a pixel would fail the check.
    record->markTransferred();
    expectBand(0, 0, 255);
}

TEST_F(ImageRecordInContainer, FindImageRecord) {
    EXPECT_EQ(findImageRecord(5), nullptr);
    EXPECT_TRUE(window.hasLine("...looking for object number 5"));
    EXPECT_TRUE(window.hasLine("WARNING: could not find object number 5"));
    add(4);
    ImageRecord* five = add(5);
    // With camera number 2 on object 5, the log line shows that the search goes by object number
    // and merely reports the camera's.
    five->cameraNumber = 2;
    add(5);
    // Dropping the earlier lines ensures the checks below see only what the next search logs.
    window.clearRecords();
    // Two records now have object number 5, and the one added first is returned.
    EXPECT_EQ(findImageRecord(5), five);
    EXPECT_TRUE(window.hasLine("...found object number 5 (using camera number 2)"));
    EXPECT_EQ(findImageRecord(9), nullptr);
}

TEST_F(ImageRecordInContainer, RenumberMovesTheLaterCameraNumbersDown) {
    // The numbers stand as they do after picture 3 has been deleted from the camera. Renumbering
    // turns camera numbers 4 and 5 into 3 and 4, while the object numbers stay, so a lookup by
    // object number still finds the same record.
    std::vector<ImageRecord*> records{add(1), add(2), add(4), add(5)};
    EXPECT_TRUE(renumberImageRecords(3));
    std::vector<std::uint32_t> camera, object;
    for (auto* r : records) {
        camera.push_back(r->cameraNumber);
        object.push_back(r->objectNumber);
    }
    EXPECT_EQ(camera, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(object, (std::vector<std::uint32_t>{1, 2, 4, 5}));
}

} // namespace
