// What each Kodak model adds to the family's exchanges: its information reply, directories,
// thumbnails, picture commands and deletion, and the pictures it serves.
#include "CamsimKodakFixture.h"
#include "camsim/ImageStore.h"
#include "camsim/Jpeg.h"
#include "camsim/Samples.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/time.h>

using Bytes = CamsimHost::Bytes;

namespace {

// Checks the contents of each model's replies: counts, names, dates and sizes at their byte
// offsets, and pixels of the thumbnails and pictures. A test starts a model, which also loads the
// matching samples, sends a command and perhaps a path, and takes the reply through read(), which
// joins the packets and expects the completion byte. The small helpers then pick fields out of the
// joined data. Tests that need known names, dates or counts write their own image folder and start
// the simulator on it instead.
unsigned bigEndian16(const Bytes& b, std::size_t at) {
    return (b[at] << 8) | b[at + 1];
}
std::uint32_t bigEndian32(const Bytes& b, std::size_t at) {
    return (bigEndian16(b, at) << 16) | bigEndian16(b, at + 2);
}
// Returns the field at its full width, with its blanks and zero bytes, so expected values must
// contain them too.
std::string text(const Bytes& b, std::size_t at, std::size_t n) {
    return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

class CamsimModel : public ::testing::Test, public CamsimKodakFixture {
protected:
    void startModel(const std::string& model) {
        start({"--model", model});
        store = camsim::ImageStore::samples(model);
    }
    // A missing completion byte fails the test but does not stop it, so the data returned may be
    // short. control is true for the DC210 only, the one model whose packets begin with a control
    // byte.
    Bytes read(std::size_t length, std::size_t packetSize, bool control = false) {
        auto r = kodakwire::readData(*host, length, packetSize, control);
        EXPECT_TRUE(r.completed);
        // Kept for tests that also check how many packets a reply was split into.
        lastPackets = r.packets.size();
        return r.data;
    }
    camsim::ImageStore store;
    std::size_t lastPackets = 0;
};

// Colour bars, white on the left and black on the right, are sample 1.
void expectColourBars(const Bytes& rgb, int width) {
    // Offset of the last pixel in the first row, at three bytes per pixel: (96 - 1) * 3 = 285.
    const std::size_t rightmost = static_cast<std::size_t>(width - 1) * 3;
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(rgb[static_cast<std::size_t>(c)], 200);
        EXPECT_LT(rgb[rightmost + static_cast<std::size_t>(c)], 60);
    }
}

} // namespace

TEST_F(CamsimModel, Dc210InformationAndDirectoryDescribeTheCard) {
    startModel("dc210");
    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    Bytes info = read(256, 258, true);
    EXPECT_EQ(bigEndian16(info, 56), 4u);

    ASSERT_TRUE(command(kodakwire::command(0x4A)));
    Bytes directory = read(2 + 4 * 20, 258, true);
    EXPECT_EQ(bigEndian16(directory, 0), 4u);
    EXPECT_EQ(text(directory, 2, 11), "DCP00001JPG");
    // Entries are 20 bytes long behind the two-byte count, so the third begins at 2 + 40.
    EXPECT_EQ(text(directory, 2 + 40, 11), "DCP00003KDC");
    // 31 Dec 1998 23:59:58 in the FAT encoding: time BF 7D, date 25 9F.
    EXPECT_EQ(bigEndian16(directory, 2 + 12), 0xBF7Du);
    // The year counts from 1980: 18 << 9 | 12 << 5 | 31 = 0x259F. The time keeps seconds halved,
    // 58 as 29.
    EXPECT_EQ(bigEndian16(directory, 2 + 14), 0x259Fu);
    // The size is the last four bytes of an entry; for the third one that is offset 2 + 40 + 16 =
    // 58.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(bigEndian32(directory, 2 + 20 * i + 16), store.card[i].data.size());
}

TEST_F(CamsimModel, Dc210ThumbnailsShowThePicture) {
    startModel("dc210");
    ASSERT_TRUE(command(kodakwire::command(0x93, 0, 0, 0, 0)));
    ASSERT_EQ(pathPacket("\\PCCARD\\DCIMAGES\\DCP00001.JPG"), Bytes{0xD2});
    // 96 by 72 pixels at two per byte make 3456 bytes, which need four packets of 1024.
    Bytes gray = read(3456, 1026, true);
    EXPECT_EQ(lastPackets, 4u);
    // The left pixel of a byte is its low nibble: white at the left edge, black at the right.
    EXPECT_GE(gray[0] & 0x0F, 13);
    // A row takes 48 bytes, so byte 47 holds the last two pixels of the first row.
    EXPECT_LE(gray[47] >> 4, 2);

    ASSERT_TRUE(command(kodakwire::command(0x93, 0, 0, 0, 1)));
    ASSERT_EQ(pathPacket("\\PCCARD\\DCIMAGES\\DCP00001.JPG"), Bytes{0xD2});
    // The same 96 by 72 pixels at three bytes each, hence 20736.
    Bytes colour = read(20736, 1026, true);
    EXPECT_EQ(lastPackets, 21u);
    expectColourBars(colour, 96);
}

TEST_F(CamsimModel, Dc210KdcConvertsToTheJpegItWasMadeFrom) {
    startModel("dc210");
    ASSERT_TRUE(command(kodakwire::command(0x9A)));
    ASSERT_EQ(pathPacket("\\PCCARD\\DCIMAGES\\DCP00003.KDC"), Bytes{0xD2});
    Bytes kdc = read(store.card[2].data.size(), 514, true);
    // Guards the loop below: without data behind the header there would be nothing to convert.
    ASSERT_GT(kdc.size(), 15682u);
    EXPECT_EQ(kdc[707], 7);
    // The program's conversion: a fixed JFIF start, then the pairs behind byte 15682 swapped.
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
                  0x00, 0x01, 0x02, 0x01, 0x00, 0x64, 0x00, 0x4B, 0x00, 0x00};
    // Stops before an unpaired last byte, which has no partner to swap with and is dropped.
    for (std::size_t i = 15682; i + 1 < kdc.size(); i += 2) {
        jpeg.push_back(kdc[i + 1]);
        jpeg.push_back(kdc[i]);
    }
    auto pixels = camsim::decodeJpeg(jpeg);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 640);
    EXPECT_EQ(pixels->height, 480);
    // Sample 3 is a red and blue checkerboard of 40-pixel squares.
    EXPECT_GT(pixels->pixels[(20 * 640 + 20) * 3], 180);
    // Column 60 lies in the second square, 40 to 79, and + 2 selects its blue value. Both points
    // are square centres, away from the blur JPEG leaves at the edges.
    EXPECT_GT(pixels->pixels[(20 * 640 + 60) * 3 + 2], 160);
}

TEST_F(CamsimModel, Dc210DeleteRemovesThePicture) {
    startModel("dc210");
    ASSERT_TRUE(command(kodakwire::command(0x9D)));
    ASSERT_EQ(pathPacket("\\PCCARD\\DCIMAGES\\DCP00002.JPG"), Bytes{0xD2});
    // The path packet's 0xD2 only accepts the name; this completion byte ends the deletion.
    EXPECT_EQ(host->read(1), Bytes{0x00});

    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    EXPECT_EQ(bigEndian16(read(256, 258, true), 56), 3u);
    ASSERT_TRUE(command(kodakwire::command(0x4A)));
    Bytes directory = read(2 + 3 * 20, 258, true);
    // Offset 22 is the second entry. The KDC was third before, so the list closes up without a
    // gap.
    EXPECT_EQ(text(directory, 22, 11), "DCP00003KDC");

    // A path that names no picture is not answered; the camera goes on serving.
    ASSERT_TRUE(command(kodakwire::command(0x9A)));
    EXPECT_TRUE(pathPacket("\\PCCARD\\DCIMAGES\\DCP00002.JPG").empty());
    EXPECT_TRUE(command(kodakwire::command(0x7F)));
}

TEST_F(CamsimModel, Dc210HostPacketWithBadChecksumIsAskedForAgain) {
    startModel("dc210");
    ASSERT_TRUE(command(kodakwire::command(0x9A)));
    Bytes spoilt = kodakwire::pathPacket("\\PCCARD\\DCIMAGES\\DCP00004.JPG");
    // The last byte is the checksum; flipping one bit of it is enough to make it wrong.
    spoilt.back() ^= 0x01;
    host->write(spoilt);
    EXPECT_EQ(host->read(1), Bytes{0xE3});
    // No new command is sent: after 0xE3 the camera still waits for the path of the first one.
    ASSERT_EQ(pathPacket("\\PCCARD\\DCIMAGES\\DCP00004.JPG"), Bytes{0xD2});
    EXPECT_EQ(read(store.card[3].data.size(), 514, true), store.card[3].data);
}

TEST_F(CamsimModel, FolderOfJpegsIsServedInNameOrderWithTheFilesDates) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("camsim-store-" + std::to_string(getpid()));
    fs::create_directories(dir);
    Bytes jpeg = camsim::encodeJpeg(camsim::samplePixels(2), 75);
    // All four files hold the same JPEG, so notes.txt can only be left out for its name, not its
    // content.
    for (const char* name : {"b.jpg", "a.JPG", "averyverylongname.jpeg", "notes.txt"})
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<long>(jpeg.size()));
    std::tm when{};
    // tm counts months from 0 and years from 1900, so 3 is April and 103 is 2003; -1 lets mktime
    // work out daylight saving.
    when = {8, 7, 6, 5, 3, 103, 0, 0, -1, 0, nullptr}; // 5 Apr 2003 06:07:08 local time
    timeval times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
    // Sets access and modification time alike, as the directory's date is taken from the file.
    utimes((dir / "a.JPG").c_str(), times);

    start({"--model", "dc210", "--images", dir.string()});
    ASSERT_TRUE(command(kodakwire::command(0x4A)));
    Bytes directory = read(2 + 3 * 20, 258, true);
    // Names are put in capitals and padded with blanks to eight characters.
    EXPECT_EQ(text(directory, 2, 11), "A       JPG");
    // The long name does not fit into eight characters and is replaced by one carrying its place
    // in the list, the second.
    EXPECT_EQ(text(directory, 22, 11), "PICT0002JPG");
    EXPECT_EQ(text(directory, 42, 11), "B       JPG");
    EXPECT_EQ(bigEndian16(directory, 2 + 14), ((2003u - 1980) << 9) | (4 << 5) | 5);
    // Seconds are stored in steps of two, so 8 becomes 4.
    EXPECT_EQ(bigEndian16(directory, 2 + 12), (6u << 11) | (7 << 5) | 4);

    // The DC210 host keeps the blanks of the name; the camera takes it either way.
    ASSERT_TRUE(command(kodakwire::command(0x9A)));
    ASSERT_EQ(pathPacket("\\PCCARD\\DCIMAGES\\A       .JPG"), Bytes{0xD2});
    EXPECT_EQ(read(jpeg.size(), 514, true), jpeg);
    fs::remove_all(dir);
}

TEST_F(CamsimModel, Dc120ListsCardAndMemoryAndServesBoth) {
    startModel("dc120");
    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    Bytes info = read(256, 257);
    // Memory and card are counted apart: memory at offset 36, card at 56.
    EXPECT_EQ(bigEndian16(info, 36), 2u);
    EXPECT_EQ(bigEndian16(info, 56), 3u);

    // The argument picks the store: 1 is the card and 0 the memory.
    ASSERT_TRUE(command(kodakwire::command(0x4A, 1)));
    Bytes card = read(2 + 3 * 20, 257);
    EXPECT_EQ(text(card, 2, 11), "DC120001KDC");
    ASSERT_TRUE(command(kodakwire::command(0x4A, 0)));
    Bytes memory = read(2 + 2 * 20, 257);
    EXPECT_EQ(bigEndian16(memory, 0), 2u);
    EXPECT_EQ(text(memory, 22, 11), "MEM00002KDC");

    ASSERT_TRUE(command(kodakwire::command(0x9A)));
    ASSERT_EQ(pathPacket("\\MEMORY\\MEM00001.JPG"), Bytes{0xD2});
    EXPECT_EQ(read(store.memory[0].data.size(), 513), store.memory[0].data);

    // A card picture is not in memory.
    ASSERT_TRUE(command(kodakwire::command(0x9A)));
    // The command was acknowledged before the path was known, so the refusal can only show as
    // silence after the path packet.
    EXPECT_TRUE(pathPacket("\\MEMORY\\DC120002.JPG").empty());
}

TEST_F(CamsimModel, Dc25CountsArePairsOfLittleEndianPartsAtOddOffsets) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("camsim-dc25-" + std::to_string(getpid()));
    fs::create_directories(dir / "card");
    fs::create_directories(dir / "memory");
    Bytes jpeg = camsim::encodeJpeg(camsim::samplePixels(4), 50);
    for (const char* name : {"card/1.jpg", "card/2.jpg", "card/3.jpg", "memory/1.jpg"})
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<long>(jpeg.size()));
    start({"--model", "dc25", "--images", dir.string()});
    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    Bytes info = read(256, 257);
    // Bytes 17 and 18 hold one part and 19 and 20 the other, low byte first. The length is given
    // because the text contains zero bytes, which would otherwise end it.
    EXPECT_EQ(text(info, 16, 5), std::string("\0\1\0\0\0", 5)); // memory: 1 + 0
    // Three card files are reported as 2 + 1, so a reader has to add both parts to get the count.
    EXPECT_EQ(text(info, 24, 5), std::string("\0\2\0\1\0", 5)); // card: 2 + 1
    fs::remove_all(dir);
}

TEST_F(CamsimModel, Dc25PictureCommandsAddressPicturesByNumber) {
    startModel("dc25");
    ASSERT_TRUE(command(kodakwire::command(0x65, 0, 0, 1)));
    Bytes cardInfo = read(1024, 1025);
    EXPECT_EQ(lastPackets, 1u);
    // The card's information block has the picture's size at offset 658; the memory's shorter one
    // below has it at 8.
    EXPECT_EQ(bigEndian32(cardInfo, 658), store.card[0].data.size());

    ASSERT_TRUE(command(kodakwire::command(0x55, 0, 0, 2)));
    // Numbers start at 1, so picture 2 is memory[1].
    EXPECT_EQ(bigEndian32(read(256, 257), 8), store.memory[1].data.size());

    ASSERT_TRUE(command(kodakwire::command(0x66, 0, 0, 1)));
    // 80 by 64 pixels at three bytes each are 15360 bytes, exactly 15 packets of 1024.
    Bytes thumbnail = read(15360, 1025);
    EXPECT_EQ(lastPackets, 15u);
    expectColourBars(thumbnail, 80);

    ASSERT_TRUE(command(kodakwire::command(0x51, 0, 0, 2)));
    EXPECT_EQ(read(store.memory[1].data.size(), 1025), store.memory[1].data);
}

TEST_F(CamsimModel, CommandsAModelDoesNotHaveAreNotAcknowledged) {
    struct Case {
        const char* model;
        Bytes command;
    };
    const Case cases[] = {
        {"dc120", kodakwire::command(0x93, 0, 0, 0, 1)}, // no thumbnails
        {"dc120", kodakwire::command(0x9D)},             // no deletion
        {"dc120", kodakwire::command(0x4A, 2)},          // no third store
        {"dc210", kodakwire::command(0x93, 0, 0, 0, 2)}, // no third thumbnail kind
        {"dc210", kodakwire::command(0x65, 0, 0, 1)},
        {"dc25", kodakwire::command(0x9D)},
        {"dc25", kodakwire::command(0x96)},
        {"dc25", kodakwire::command(0x65, 0, 0, 3)}, // only two card pictures
        {"dc25", kodakwire::command(0x61, 0, 0, 0)}, // numbers start at 1
        {"dc25", kodakwire::command(0x56, 0, 1, 1)},
    };
    // The simulator is restarted only when the model changes, so cases of one model stand
    // together. Within a model they also show that a refused command leaves nothing behind to
    // upset the next.
    std::string running;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.command[0]));
        if (running != c.model) {
            start({"--model", c.model});
            running = c.model;
        }
        host->write(c.command);
        EXPECT_TRUE(quiet());
    }
}
