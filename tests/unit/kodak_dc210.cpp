// The DC210 driver on the in-memory port: camera information and the card's directory.

#include <algorithm>

#include "KodakPort.h"

namespace {

using namespace kodaktest;

// Adds nothing to the base, which supplies the camera, window, port and list(); the class only
// gives these tests a suite name of their own.
class Dc210Test : public Dc210PortTest {};

TEST_F(Dc210Test, NamesItself) {
    EXPECT_EQ(camera->typeName(), "Kodak DC210");
}

TEST_F(Dc210Test, CameraInformationSetsTheCountsAndLogsTheFields) {
    // cameraInfo(3) already carries the card count. The bytes set here are the type at 1, picture
    // size at 22, file type at 23, card status at 30 and camera mode at 33.
    Bytes info = cameraInfo(3);
    info[1] = 210;
    info[22] = 1;
    info[23] = 3;
    info[30] = 5;
    info[33] = 2;
    // The leftover 7 makes it visible that a good reply sets the memory count to 0 and does not
    // merely leave it alone.
    camera->imagesInMemory = 7;
    scriptData(port(), command(0x7F), {0xD1}, 258, info);
    ASSERT_TRUE(camera->getCameraInfo());
    expectScriptDone();
    EXPECT_EQ(port().written(), (Bytes{0x7F, 0, 0, 0, 0, 0, 0, 0x1A, 0xD2}));
    EXPECT_EQ(camera->imagesOnCard, 3);
    EXPECT_EQ(camera->imagesInMemory, 0);
    EXPECT_EQ(window.statusTexts(), std::vector<std::string>{"Retrieving camera information."});
    const std::vector<std::string> fields{"...camera type: 210", "...picture size: 1",
                                          "...file type: 3",     "...images on card: 3",
                                          "...camera mode: 2",   "...card status: 0b00000101"};
    const auto lines = window.debugLines();
    auto at = std::find(lines.begin(), lines.end(), fields.front());
    ASSERT_NE(at, lines.end());
    ASSERT_LE(fields.size(), static_cast<std::size_t>(lines.end() - at));
    EXPECT_EQ(std::vector<std::string>(at, at + fields.size()), fields);
}

// Silence after the acknowledgement and a refusal, 0xE2 in place of 0xD1, must both leave the old
// count.
TEST_F(Dc210Test, AFailedInformationReadKeepsTheCounts) {
    camera->imagesOnCard = 4;
    port().expect(command(0x7F), {0xD1}); // acknowledged, then silence
    EXPECT_FALSE(camera->getCameraInfo());
    port().expect(command(0x7F), {0xE2});
    EXPECT_FALSE(camera->getCameraInfo());
    EXPECT_EQ(camera->imagesOnCard, 4);
    expectScriptDone();
}

TEST_F(Dc210Test, TheListingKeepsTheCamerasNamesDatesAndSizesInDirectoryOrder) {
    const std::uint32_t first = nextObjectNumber;
    // 64 5C / 2A 21 / 00 00 01 00: 1 January 2001, 12:34:56, 256 bytes.
    list({entry("AB      JPG", 0x645C, 0x2A21, 256), entry("DCP00002KDC", 0xBF7D, 0x259F, 1000000),
          entry(std::string("XY\0QQQQQJPG", 11), 0, 0x2A21, 1)});
    EXPECT_TRUE(window.container().isRefreshOn());
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), 3u);

    const ImageRecord& a = *listed[0];
    EXPECT_EQ(a.fileName, "AB      .JPG"); // the blanks stay
    EXPECT_EQ(a.cameraDirectory, "\\PCCARD\\DCIMAGES\\");
    EXPECT_EQ(a.sizeText, "256");
    EXPECT_EQ(std::vector<int>({a.day, a.month, a.year, a.hour, a.minute, a.second}),
              std::vector<int>({1, 1, 2001, 12, 34, 56}));
    EXPECT_TRUE(a.onCard);
    EXPECT_FALSE(a.inMemory);

    // BF 7D / 25 9F: 31 December 1998, 23:59:58.
    const ImageRecord& b = *listed[1];
    EXPECT_EQ(b.fileName, "DCP00002.KDC");
    EXPECT_EQ(b.sizeText, "1000000");
    // 0xBF7D holds hour 23, minute 59 and 29 two-second steps; 0x259F holds year 18 counted from
    // 1980, month 12 and day 31.
    EXPECT_EQ(std::vector<int>({b.day, b.month, b.year, b.hour, b.minute, b.second}),
              std::vector<int>({31, 12, 1998, 23, 59, 58}));

    // The name is text up to a zero byte; what follows counts as blanks.
    EXPECT_EQ(listed[2]->fileName, "XY      .   ");

    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(listed[i]->objectNumber, first + i);
        EXPECT_EQ(listed[i]->cameraNumber, first + i);
    }
}

TEST_F(Dc210Test, ASecondConnectionNumbersOn) {
    list({entry("DCP00001JPG", 0, 0x2A21, 1), entry("DCP00002JPG", 0, 0x2A21, 1)});
    // The number is copied out before the container is emptied, because the record that holds it
    // does not outlast that.
    const std::uint32_t last = records(window).back()->objectNumber;
    window.container().deleteAllObjects();
    list({entry("DCP00001JPG", 0, 0x2A21, 1), entry("DCP00002JPG", 0, 0x2A21, 1)});
    // Emptying the container does not reset the counter, so the same names get fresh numbers.
    EXPECT_EQ(records(window).front()->objectNumber, last + 1);
    EXPECT_EQ(records(window).back()->objectNumber, last + 2);
}

// With no images the read is the two-byte head alone, 2 + 0 * 20.
TEST_F(Dc210Test, AnEmptyCardReadsTwoBytesAndAddsNothing) {
    list({});
    EXPECT_TRUE(records(window).empty());
    EXPECT_TRUE(window.container().isRefreshOn());
    EXPECT_TRUE(window.hasLine("...images on card: 0"));
    EXPECT_TRUE(window.hasLine("reading 2 bytes in 258-byte packets..."));
}

TEST_F(Dc210Test, ADirectoryShorterThanTheCountFailsTheWholeListing) {
    // The camera announces 20 images (402 bytes, two packets) but sends only the first packet.
    camera->imagesOnCard = 20;
    std::vector<Bytes> entries(20, entry("DCP00001JPG", 0, 0x2A21, 1));
    scriptData(port(), command(0x4A), {0xD1}, 258, directory(entries), 1);
    // 256 of the 402 bytes have arrived, with twelve whole entries among them, but records are
    // made only from a complete directory.
    EXPECT_FALSE(camera->getImageList());
    EXPECT_TRUE(records(window).empty());
    EXPECT_TRUE(window.container().isRefreshOn());
    expectScriptDone();

    // The second way to fail is a refused command, which ends the listing before any data is read.
    port().expect(command(0x4A), {0xE2});
    EXPECT_FALSE(camera->getImageList());
    EXPECT_TRUE(records(window).empty());
}

// 65535 is the largest count the 16-bit field can hold. The directory is then 2 + 20 * 65535 =
// 1310702 bytes, so a length kept in 16 bits would cut the listing short.
TEST_F(Dc210Test, ACardOf65535ImagesIsListedWhole) {
    const std::uint32_t count = 65535;
    std::vector<Bytes> entries;
    entries.reserve(count);
    // The names run from DCP10000 to DCP75534, which keeps each at 11 characters with its
    // extension. The size repeats the index, so the last record must show 65534.
    for (std::uint32_t i = 0; i < count; ++i)
        entries.push_back(entry("DCP" + std::to_string(10000 + i % 90000) + "JPG", 0, 0x2A21, i));
    const Bytes listing = directory(entries);
    ASSERT_EQ(listing.size(), 2u + 20u * count);
    camera->imagesOnCard = static_cast<std::uint16_t>(count);
    scriptData(port(), command(0x4A), {0xD1}, 258, listing);
    ASSERT_TRUE(camera->getImageList());
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), count);
    EXPECT_EQ(listed.back()->sizeText, std::to_string(count - 1));
    expectScriptDone();
}

} // namespace
