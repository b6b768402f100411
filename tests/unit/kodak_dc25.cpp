// The DC25 driver on the in-memory port: the even-parity line, camera information, the listing
// by picture number, the 80 x 60 colour thumbnail and the refused delete.

#include <algorithm>

#include "DC25Camera.h"
#include "DriverTestFiles.h"
#include "KodakPort.h"

namespace {

using namespace drivertest;
using namespace kodaktest;

// Builds the eight-byte command for one picture, its number high byte first in bytes 2 and 3:
// picture(0x56, 300) is 0x56, 0, 0x01, 0x2C, 0, 0, 0, 0x1A. With the number 0 it also serves for
// the information command 0x7F.
Bytes picture(unsigned char code, std::uint16_t number) {
    return {code,
            0,
            static_cast<unsigned char>(number >> 8),
            static_cast<unsigned char>(number),
            0,
            0,
            0,
            0x1A};
}

// Every DC25 read starts with the command's acknowledgement.
void scriptPlain(PortDouble& port, const Bytes& trigger, std::size_t packetSize, const Bytes& data,
                 std::size_t deliveredPackets = ~std::size_t{0}) {
    kodaktest::scriptPlain(port, trigger, {0xD1}, packetSize, data, deliveredPackets);
}

// Low byte first: 0x0100 is stored as 0x00, 0x01. The counts in the camera information use this
// order, the picture sizes the opposite one.
void putLittle16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

// High byte first, with shifts of 24, 16, 8 and 0: 70000 (0x00011170) is stored as 00 01 11 70.
// The caller must leave room for four bytes from `at` on.
void putBig32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// A card picture's information is 1024 bytes with the size at 658, one 1025-byte packet with its
// check byte. A memory picture's is 256 bytes with the size at 8.
Bytes cardInfo(std::uint32_t size) {
    Bytes info(1024, 0);
    putBig32(info, 658, size);
    return info;
}

Bytes memoryInfo(std::uint32_t size) {
    Bytes info(256, 0);
    putBig32(info, 8, size);
    return info;
}

class Dc25Test : public ::testing::Test {
protected:
    Dc25Test() : installed("COM1") {
        window.settings().cameraType = kodakDC25;
        camera = std::make_unique<DC25Camera>(&window);
    }
    // A test may end with the port open, also when an assertion stops it midway; it is closed here
    // while the window and the port double are still alive.
    ~Dc25Test() override {
        if (camera->connected)
            camera->closePort();
    }

    PortDouble& port() { return installed.port(); }

    // Clears what the window recorded during the opening, so that a later look at the first status
    // text finds the one of the call under test. A failed ASSERT in here ends only this helper,
    // not the calling test.
    void open() {
        ASSERT_TRUE(camera->openPort(9600));
        window.clearRecords();
    }

    void expectScriptDone() {
        // The message after << is built only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(port().problems().empty()) << port().problems().front();
        EXPECT_EQ(port().pendingExchanges(), 0u);
    }

    // Scripts the information replies of the given card and memory pictures.
    void scriptListing(const std::vector<std::uint32_t>& cardSizes,
                       const std::vector<std::uint32_t>& memorySizes) {
        // The driver asks for as many pictures as the counts say, so they are set to match the
        // replies. On the wire both stores count from 1. A test that wants other counts has to set
        // them after this call, which overwrites them.
        camera->imagesOnCard = static_cast<std::uint16_t>(cardSizes.size());
        camera->imagesInMemory = static_cast<std::uint16_t>(memorySizes.size());
        for (std::size_t i = 0; i < cardSizes.size(); ++i)
            scriptPlain(port(), picture(0x65, static_cast<std::uint16_t>(i + 1)), 1025,
                        cardInfo(cardSizes[i]));
        for (std::size_t i = 0; i < memorySizes.size(); ++i)
            scriptPlain(port(), picture(0x55, static_cast<std::uint16_t>(i + 1)), 257,
                        memoryInfo(memorySizes[i]));
    }

    // Members are destroyed in reverse order, so the camera goes first, while the window it was
    // given and the installed port still exist.
    FakeMainWindow window;
    InstalledPort installed;
    std::unique_ptr<DC25Camera> camera;
};

TEST_F(Dc25Test, OpensAt9600WithEvenParityWhateverSpeedIsAsked) {
    ASSERT_TRUE(camera->openPort(57600));
    EXPECT_EQ(port().rateSets.back(), 9600u);
    ASSERT_FALSE(port().lineControls.empty());
    // The three bytes are data bits, parity and stop bits: 8, then 2 for even and 0 for one stop
    // bit, as the log line spells out.
    EXPECT_EQ(port().lineControls.back(), (Bytes{8, 2, 0}));
    EXPECT_TRUE(window.hasLine("...resetting serial line control to 8/even/1..."));
    EXPECT_TRUE(window.hasLine("...camera connection object type: Kodak DC25"));
}

// openCard and closeCard succeed by switching the cardOpen flag, without a command. The check for
// an empty wire covers these two and the delete, and it relies on the opening itself writing no
// bytes.
TEST_F(Dc25Test, CardCallsAndDeleteSendNothing) {
    open();
    EXPECT_TRUE(camera->openCard());
    EXPECT_TRUE(camera->cardOpen);
    EXPECT_TRUE(camera->closeCard());
    EXPECT_FALSE(camera->cardOpen);
    auto* record = new ImageRecord(501, 10, true, false);
    window.container().addObject(record);
    EXPECT_FALSE(camera->deleteImage(501));
    EXPECT_TRUE(port().written().empty());
    EXPECT_EQ(records(window).size(), 1u);
    EXPECT_TRUE(window.hasLine("WARNING: image delete not supported (DC25)"));
}

TEST_F(Dc25Test, CameraInformationSumsTheLittleEndianParts) {
    open();
    struct Case {
        std::uint16_t memory17, memory19, card25, card27;
        std::uint16_t inMemory, onCard;
    };
    // The second case's sums wrap at 65536; the third sets the even neighbours a misplaced
    // reader would take.
    for (const Case& c : {Case{2, 1, 3, 0, 3, 3}, Case{0xFFFF, 2, 0x0100, 0x0100, 1, 512},
                          Case{0, 0, 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.inMemory);
        // The 0xFF filler surrounds the count bytes, so a read one byte off gives a wrong sum. In
        // the second case 0xFFFF + 2 = 65537 wraps to 1, and 0x0100 + 0x0100 = 512 would come out
        // as 2 if the bytes were swapped.
        Bytes info(256, 0xFF);
        info[1] = 25;
        putLittle16(info, 17, c.memory17);
        putLittle16(info, 19, c.memory19);
        putLittle16(info, 25, c.card25);
        putLittle16(info, 27, c.card27);
        // Without this the search below would stop at the first round's log lines.
        window.clearRecords();
        scriptPlain(port(), picture(0x7F, 0), 257, info);
        ASSERT_TRUE(camera->getCameraInfo());
        expectScriptDone();
        EXPECT_EQ(camera->imagesInMemory, c.inMemory);
        EXPECT_EQ(camera->imagesOnCard, c.onCard);
        const std::vector<std::string> fields{"...camera type: 25",
                                              "...images in memory: " + std::to_string(c.inMemory),
                                              "...images on card: " + std::to_string(c.onCard)};
        const auto lines = window.debugLines();
        auto at = std::find(lines.begin(), lines.end(), fields.front());
        ASSERT_LE(fields.size(), static_cast<std::size_t>(lines.end() - at));
        EXPECT_EQ(std::vector<std::string>(at, at + fields.size()), fields);
    }
    camera->imagesOnCard = 9;
    port().expect(picture(0x7F, 0), {0xD1}); // acknowledged, then silence
    EXPECT_FALSE(camera->getCameraInfo());
    EXPECT_EQ(camera->imagesOnCard, 9);
}

// Card picture n becomes object 500 + n, while memory picture n keeps its number. The file name is
// c or m, the number in seven digits and .dc2. The size 70000 needs more than 16 bits, so a
// shortened read would show.
TEST_F(Dc25Test, CardPicturesAreNumberedFrom501ThenMemoryFrom1) {
    open();
    scriptListing({12345, 70000}, {256});
    ASSERT_TRUE(camera->getImageList());
    expectScriptDone();
    EXPECT_TRUE(window.hasLine("...adding image #c501, 12345 bytes"));
    EXPECT_TRUE(window.hasLine("...adding image #c502, 70000 bytes"));
    EXPECT_TRUE(window.hasLine("...adding image #m1, 256 bytes"));
    EXPECT_TRUE(window.container().isRefreshOn());
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), 3u);
    struct Expected {
        std::uint32_t number;
        const char* fileName;
        const char* size;
        bool onCard;
    };
    const Expected expected[] = {{501, "c0000501.dc2", "12345", true},
                                 {502, "c0000502.dc2", "70000", true},
                                 {1, "m0000001.dc2", "256", false}};
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listed[i]->objectNumber, expected[i].number);
        EXPECT_EQ(listed[i]->cameraNumber, expected[i].number);
        EXPECT_EQ(listed[i]->fileName, expected[i].fileName);
        EXPECT_EQ(listed[i]->sizeText, expected[i].size);
        EXPECT_EQ(listed[i]->onCard, expected[i].onCard);
        EXPECT_EQ(listed[i]->inMemory, !expected[i].onCard);
    }
}

TEST_F(Dc25Test, TheIgnoreFlagSkipsTheCardWithoutACommand) {
    open();
    window.settings().ignoreMemoryCard = 1;
    camera->imagesOnCard = 4;
    scriptListing({}, {100, 200});
    // scriptListing has just set the card count to 0. Four pictures are put back so that the flag,
    // not an empty card, is the reason for skipping it.
    camera->imagesOnCard = 4;
    ASSERT_TRUE(camera->getImageList());
    expectScriptDone();
    EXPECT_TRUE(window.hasLine("...bypassing access to the memory card"));
    const auto listed = records(window);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1]->objectNumber, 2u);
}

TEST_F(Dc25Test, AFailedCardPictureStopsTheListingBeforeMemory) {
    open();
    for (bool acknowledged : {false, true}) {
        SCOPED_TRACE(acknowledged);
        window.container().deleteAllObjects();
        scriptListing({10, 20}, {});
        // Two replies are scripted but four pictures counted, so the listing breaks off at the
        // third request.
        camera->imagesOnCard = 4;
        camera->imagesInMemory = 2;
        if (acknowledged)
            port().expect(picture(0x65, 3), {0xD1}); // then silence instead of the reply
        else
            port().expect(picture(0x65, 3));
        EXPECT_FALSE(camera->getImageList());
        expectScriptDone();
        // The first two stay; no memory picture was asked for.
        EXPECT_EQ(records(window).size(), 2u);
        EXPECT_TRUE(window.container().isRefreshOn());
        const Bytes wire = port().written();
        // 0x55 starts a memory picture command and does not occur in the card commands or the
        // acknowledgements, so its absence means that memory was not asked.
        EXPECT_EQ(std::find(wire.begin(), wire.end(), 0x55), wire.end());
    }
}

Bytes thumbnailReply() {
    // 60 rows of 240 bytes fill 14400 of the 15360; the other 960 are the tail. Red holds x, green
    // y and blue a value from 200 to 249, so a pixel names its own place. The first pixel is pure
    // red to show up a wrong order of colours.
    Bytes data(15360, 0x77); // the unread tail as well
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const std::size_t at = static_cast<std::size_t>(240 * y + 3 * x);
            data[at] = static_cast<unsigned char>(x);
            data[at + 1] = static_cast<unsigned char>(y);
            data[at + 2] = static_cast<unsigned char>(200 + (x + y) % 50);
        }
    data[0] = 0xFF;
    data[1] = 0x00;
    data[2] = 0x00;
    return data;
}

struct ThumbnailCase {
    const char* name;
    std::uint32_t number;
    bool onCard;
    // The exact command expected on the wire. Object 501 asks for card picture 1, while memory
    // picture 300 needs both number bytes.
    Bytes command;
};

class Dc25Thumbnail : public Dc25Test, public ::testing::WithParamInterface<ThumbnailCase> {};

TEST_P(Dc25Thumbnail, SitsCentredAndLeavesTheBorderAsItWas) {
    open();
    auto* record = new ImageRecord(GetParam().number, 10, GetParam().onCard, !GetParam().onCard);
    window.container().addObject(record);
    // Draws the red band along the bottom edge, so the border holds more than one colour to
    // preserve.
    record->markTransferred();
    const auto before = drivertest::thumbnailCopy(*record);
    scriptPlain(port(), GetParam().command, 1025, thumbnailReply());
    ASSERT_TRUE(camera->getColourThumbnail(GetParam().number));
    expectScriptDone();
    EXPECT_EQ(window.statusTexts().front(),
              "Retrieving colour thumbnail for image " + std::to_string(GetParam().number) + ".");
    EXPECT_TRUE(window.hasLine("reading 15360 bytes in 1025-byte packets..."));
    EXPECT_EQ(pixelRgb(*record, 8, 6), (Bytes{0xFF, 0x00, 0x00}));
    const auto after = drivertest::thumbnailCopy(*record);
    for (int y = 0; y < thumbnailHeight; ++y)
        for (int x = 0; x < thumbnailWidth; ++x) {
            // An 80 x 60 picture centred in 96 x 72 starts at (96 - 80) / 2 = 8 and (72 - 60) / 2
            // = 6.
            const bool inside = x >= 8 && x < 88 && y >= 6 && y < 66;
            if (inside && (x != 8 || y != 6)) {
                const unsigned char blue = static_cast<unsigned char>(200 + (x - 8 + y - 6) % 50);
                ASSERT_EQ(pixelRgb(*record, x, y), (Bytes{static_cast<unsigned char>(x - 8),
                                                          static_cast<unsigned char>(y - 6), blue}))
                    << x << "," << y;
            } else if (!inside) {
                // The record stores its rows bottom up: y = 71 starts at offset 0 and y = 0 is the
                // last row of the buffer.
                const std::size_t at =
                    static_cast<std::size_t>((thumbnailHeight - 1 - y) * thumbnailRowBytes + 3 * x);
                ASSERT_TRUE(
                    std::equal(before.begin() + at, before.begin() + at + 3, after.begin() + at))
                    << x << "," << y;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Dc25, Dc25Thumbnail,
    ::testing::Values(ThumbnailCase{"CardPicture501", 501, true, picture(0x66, 1)},
                      ThumbnailCase{"MemoryPicture300", 300, false, picture(0x56, 300)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dc25Test, AFailedThumbnailLeavesTheRecordAsItWas) {
    open();
    auto* record = new ImageRecord(502, 10, true, false);
    window.container().addObject(record);
    const auto before = drivertest::thumbnailCopy(*record);
    // Three of the fifteen packets arrive. The thumbnail must stay unchanged, so pixels may be
    // copied only after the full read.
    scriptPlain(port(), picture(0x66, 2), 1025, thumbnailReply(), 3);
    EXPECT_FALSE(camera->getColourThumbnail(502));
    EXPECT_TRUE(drivertest::thumbnailCopy(*record) == before);
    // No record: nothing goes to the camera.
    const std::size_t sent = port().written().size();
    EXPECT_FALSE(camera->getColourThumbnail(7));
    EXPECT_EQ(port().written().size(), sent);
    expectScriptDone();
}

} // namespace
