// The exchanges all three Kodak models share, run once per model.
#include "CamsimKodakFixture.h"
#include "camsim/ImageStore.h"

#include <functional>

using Bytes = CamsimHost::Bytes;

namespace {

// Runs the same exchanges on three models, with the differences between them held in a table of
// packet sizes, control byte and image request. For each test the fixture starts a simulator of
// the current model and loads the sample pictures, which serve as the expected data. A test sends
// a command, reads packets of the size the table gives, and checks the completion byte. Both error
// paths and normal transfers end by showing that the camera still answers.
struct Model {
    std::string name;
    std::size_t smallPacket; // information and directories
    std::size_t imagePacket;
    bool controlByte;
    // The host's request for card picture `index` (from 0); sends the path packet too.
    std::function<bool(CamsimKodakFixture&, std::size_t index, const camsim::Picture&)> askImage;
};

// GoogleTest finds this by argument lookup and prints the name in its messages instead of the
// struct's raw bytes.
void PrintTo(const Model& model, std::ostream* out) {
    *out << model.name;
}

// True only if the path packet is accepted at the first try; an 0xE3 before the 0xD2 makes the
// comparison fail.
bool askByPath(CamsimKodakFixture& f, const std::string& folder, const camsim::Picture& p) {
    return f.command(kodakwire::command(0x9A)) &&
           f.pathPacket(folder + p.fileName()) == Bytes{0xD2};
}

const Model models[] = {
    {"dc210", 258, 514, true,
     [](CamsimKodakFixture& f, std::size_t, const camsim::Picture& p) {
         return askByPath(f, "\\PCCARD\\DCIMAGES\\", p);
     }},
    {"dc120", 257, 513, false,
     [](CamsimKodakFixture& f, std::size_t, const camsim::Picture& p) {
         return askByPath(f, "\\PCCARD\\DC120IMG\\", p);
     }},
    {"dc25", 257, 1025, false,
     [](CamsimKodakFixture& f, std::size_t index, const camsim::Picture&) {
         // The DC25 counts its pictures from 1, so index 0 asks for number 1.
         return f.command(kodakwire::command(0x61, 0, 0, static_cast<std::uint8_t>(index + 1)));
     }},
};

class CamsimKodakFamily : public ::testing::TestWithParam<Model>, public CamsimKodakFixture {
protected:
    void SetUp() override {
        start({"--model", GetParam().name, "--check-line"});
        // The same samples the simulator serves when it is given no image folder, so tests can
        // compare byte for byte.
        store = camsim::ImageStore::samples(GetParam().name);
    }
    camsim::ImageStore store;
};

} // namespace

TEST_P(CamsimKodakFamily, InformationComesInOnePacketAndTheCompletionByte) {
    // Spelled out instead of built by the helper, so that the frame itself is pinned: the command
    // byte first and 0x1A last, eight bytes in all.
    ASSERT_TRUE(command({0x7F, 0, 0, 0, 0, 0, 0, 0x1A}));
    auto read = kodakwire::readData(*host, 256, GetParam().smallPacket, GetParam().controlByte);
    ASSERT_EQ(read.packets.size(), 1u);
    EXPECT_EQ(read.packets[0].size(), GetParam().smallPacket);
    if (GetParam().controlByte) {
        EXPECT_EQ(read.packets[0][0], 0x01);
    }
    EXPECT_TRUE(read.completed);
}

TEST_P(CamsimKodakFamily, ImageArrivesWholeInFullPackets) {
    const camsim::Picture& picture = store.card[1];
    ASSERT_TRUE(GetParam().askImage(*this, 1, picture));
    // The checksum takes one byte and the control byte, where there is one, another: 514 leaves
    // 512 on the DC210, and 513 leaves 512 on the DC120.
    const std::size_t dataPerPacket = GetParam().imagePacket - (GetParam().controlByte ? 2 : 1);
    auto read = kodakwire::readData(*host, picture.data.size(), GetParam().imagePacket,
                                    GetParam().controlByte);
    EXPECT_EQ(read.data, picture.data);
    // Rounded up: 1000 bytes at 512 per packet give (1000 + 511) / 512 = 2.
    EXPECT_EQ(read.packets.size(), (picture.data.size() + dataPerPacket - 1) / dataPerPacket);
    // The last packet has the full size too, even when the picture ends inside it.
    for (const auto& packet : read.packets)
        ASSERT_EQ(packet.size(), GetParam().imagePacket);
    EXPECT_TRUE(read.completed);
}

TEST_P(CamsimKodakFamily, PacketAnsweredE3ComesAgainUnchanged) {
    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    Bytes first = host->read(GetParam().smallPacket);
    host->write({0xE3});
    Bytes again = host->read(GetParam().smallPacket);
    EXPECT_EQ(again, first);
    // Accepting the resend finishes the transfer, and only then does the completion byte come.
    host->write({0xD2});
    EXPECT_EQ(host->read(1), Bytes{0x00});
}

TEST_P(CamsimKodakFamily, EverySpeedCodeSwitchesAfterTheAcknowledgement) {
    struct Code {
        unsigned speed;
        std::uint8_t high, low;
    };
    // The two bytes spell the first four decimal digits of the speed: 115200 becomes 0x11 0x52.
    // 9600 stands last so that the way back from a higher speed is tested as well.
    const Code codes[] = {{19200, 0x19, 0x20},  {38400, 0x38, 0x40},  {57600, 0x57, 0x60},
                          {115200, 0x11, 0x52}, {230400, 0x23, 0x04}, {9600, 0x96, 0x00}};
    for (const auto& code : codes) {
        SCOPED_TRACE(code.speed);
        ASSERT_TRUE(command(kodakwire::command(0x41, 0, code.high, code.low)));
        // The acknowledgement still comes at the old speed, so the host may change only after
        // reading it.
        host->setSpeed(code.speed);
        ASSERT_TRUE(command(kodakwire::command(0x7F)));
        auto read = kodakwire::readData(*host, 256, GetParam().smallPacket, GetParam().controlByte);
        ASSERT_TRUE(read.completed);
    }
}

TEST_P(CamsimKodakFamily, HostThatKeepsItsOldSpeedIsNotUnderstood) {
    ASSERT_TRUE(command(kodakwire::command(0x41, 0, 0x11, 0x52)));
    host->write(kodakwire::command(0x7F));
    // Either silence or a garbled byte will do here; only a proper acknowledgement would be wrong.
    Bytes answer = host->read(1, 600);
    EXPECT_NE(answer, Bytes{0xD1});
    host->setSpeed(115200);
    // Waits out the garbled exchange and takes a stray byte if there is one; the result does not
    // matter.
    quiet();
    EXPECT_TRUE(command(kodakwire::command(0x7F)));
}

TEST_P(CamsimKodakFamily, BadInputIsIgnoredAndTheNextCommandServed) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"unknown command", kodakwire::command(0x42)},
        {"unknown speed code", kodakwire::command(0x41, 0, 0x14, 0x40)},
        {"frame without 0x1A", {0x7F, 0, 0, 0, 0, 0, 0, 0x00}},
        {"short burst of noise", {0x13, 0x37}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host->write(c.bytes);
        EXPECT_TRUE(quiet());
        ASSERT_TRUE(command(kodakwire::command(0x7F)));
        // Reads the whole reply so that none of it is left over for the next case's quiet().
        ASSERT_TRUE(kodakwire::readData(*host, 256, GetParam().smallPacket, GetParam().controlByte)
                        .completed);
    }
}

TEST_P(CamsimKodakFamily, HostThatStopsAnsweringMidTransferCanStartAgain) {
    const camsim::Picture& picture = store.card[0];
    ASSERT_TRUE(GetParam().askImage(*this, 0, picture));
    // The packet is left unanswered on purpose. The next byte read must be the new command's 0xD1,
    // so the camera may send nothing more of the old transfer.
    ASSERT_EQ(host->read(GetParam().imagePacket).size(), GetParam().imagePacket);
    // The host gives up on the transfer and asks for something else at once.
    ASSERT_TRUE(command(kodakwire::command(0x7F)));
    EXPECT_TRUE(
        kodakwire::readData(*host, 256, GetParam().smallPacket, GetParam().controlByte).completed);
}

// The names become part of the test names, so they must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Models, CamsimKodakFamily, ::testing::ValuesIn(models),
                         [](const auto& info) { return info.param.name; });
