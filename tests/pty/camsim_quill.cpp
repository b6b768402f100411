// The Quill family camera over camsim's pty: wake-up, register writes and reads, the speed switch,
// data packets, deletion, refusals, and how the fault flags strike its data packets and picks.
#include "CamsimHost.h"
#include "CamsimProcess.h"
#include "camsim/ImageStore.h"
#include "camsim/Jpeg.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using Bytes = CamsimHost::Bytes;
namespace fs = std::filesystem;

namespace {

// The two members can disagree on purpose: a packet that was refused or cut short is kept in
// `packets`, while its payload never reaches `data`.
struct Received {
    Bytes data;
    std::vector<Bytes> packets; // as they arrived, headers and checksums included
};

class CamsimQuill : public ::testing::Test {
protected:
    // The model goes in front of the caller's own arguments. A test may call this repeatedly for
    // fresh cameras, dropping the old host and process in between.
    void start(std::vector<std::string> extra = {}, const std::string& model = "sierra") {
        extra.insert(extra.begin(), {"--model", model});
        sim = std::make_unique<CamsimProcess>(extra);
        // The process has to exist first, because the host opens the path of the pty that the
        // process made.
        host = std::make_unique<CamsimHost>(sim->slavePath());
        host->setSpeed(19200);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test body would
    // carry on with a camera that is not awake.
    void startAwake(std::vector<std::string> extra = {}) {
        start(std::move(extra));
        host->write({0x00});
        ASSERT_EQ(host->read(1), Bytes{0x15});
    }
    // A read that times out gives back the bytes that did arrive. Asking for one byte more than
    // expected therefore also proves that nothing follows the answer.
    Bytes exchange(const Bytes& packet, std::size_t answer) {
        host->write(packet);
        return host->read(answer);
    }
    // Success costs the full wait. A byte that does arrive is consumed here and is missing from
    // the next read.
    bool quiet(int ms = 400) { return host->read(1, ms).empty(); }
    // Register 4 holds the current image, counted from 1. The camera refuses by staying silent, so
    // a test that expects a refusal passes a short time-out to avoid waiting five seconds.
    bool select(unsigned n, int timeoutMs = 5000) {
        host->write(quillwire::writeRegister(4, n));
        return host->read(1, timeoutMs) == Bytes{0x06};
    }
    // The register's value, answering a good reply with 0x06 as the program does.
    std::uint32_t value(std::uint8_t reg) {
        Bytes r = exchange(quillwire::readRegister(reg), 10);
        EXPECT_EQ(r.size(), 10u);
        // EXPECT does not stop the function, so this return keeps the indexes below within the
        // reply. The failed read is not acknowledged.
        if (r.size() != 10)
            return 0xFFFFFFFF;
        host->write({0x06});
        // The top byte is widened to unsigned before the shift, since 0x80 or more moved up by 24
        // bits would not fit a signed int.
        return r[4] | (r[5] << 8) | (r[6] << 16) | (static_cast<std::uint32_t>(r[7]) << 24);
    }
    // Reads `size` bytes of a data register in packets, answering each with 0x06, or with 0x11
    // when its checksum is wrong (which ends the transfer).
    Received read(std::uint8_t dataRegister, std::size_t size) {
        Received got;
        host->write(quillwire::readData(dataRegister));
        // The loop counts bytes and does not look at the packet's first byte, so with a size of 0
        // it asks for data but reads none. Tests of empty pictures use exchange() instead.
        while (got.data.size() < size) {
            Bytes head = host->read(4);
            if (head.size() != 4)
                break;
            std::size_t length = head[2] | (head[3] << 8);
            // The two extra bytes are the checksum, which the length in the header does not count.
            Bytes rest = host->read(length + 2);
            Bytes whole = head;
            whole.insert(whole.end(), rest.begin(), rest.end());
            got.packets.push_back(whole);
            // A packet cut short gets no answer at all, neither 0x06 nor 0x11.
            if (rest.size() != length + 2)
                break;
            unsigned sum = 0;
            for (std::size_t i = 0; i < length; ++i)
                sum += rest[i];
            // The running sum must be cut to 16 bits before the comparison: 2048 bytes of FF add
            // up to 522240, far above 65535.
            if ((sum & 0xFFFF) != static_cast<unsigned>(rest[length] | (rest[length + 1] << 8))) {
                host->write({0x11});
                break;
            }
            host->write({0x06});
            got.data.insert(got.data.end(), rest.begin(), rest.end() - 2);
        }
        return got;
    }
    // The process id keeps test programs running side by side out of each other's files. Only the
    // path is made here; the caller creates and removes the folder.
    fs::path scratch(const std::string& name) {
        return fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    }

    // The expected contents of the camera. Its vector counts from 0 while the camera counts images
    // from 1, so image n is memory[n - 1] until something is deleted.
    camsim::ImageStore store = camsim::ImageStore::samples("sierra");
    // Members are destroyed in reverse order, so the host goes before the process whose pty it
    // uses. Keep `sim` declared first.
    std::unique_ptr<CamsimProcess> sim;
    std::unique_ptr<CamsimHost> host;
};

} // namespace

TEST_F(CamsimQuill, WakeUpByteIsAnsweredWithTheSignatureAlone) {
    start();
    host->write({0x00});
    // Two bytes are asked for so that a second signature within 400 ms would fail the test.
    EXPECT_EQ(host->read(2, 400), Bytes{0x15});
}

TEST_F(CamsimQuill, PacketsBeforeTheWakeUpGoUnanswered) {
    start();
    // The same packet is sent again after the wake-up and answered, so the silence here comes from
    // the sleeping camera and not from a malformed request.
    host->write(quillwire::readRegister(10));
    EXPECT_TRUE(quiet());
    host->write({0x00});
    EXPECT_EQ(host->read(1), Bytes{0x15});
    EXPECT_EQ(exchange(quillwire::readRegister(10), 10), quillwire::reply(4));
}

// The bytes are written out instead of built with the helpers, so that a mistake shared by
// packet() and reply() cannot cancel itself out.
TEST_F(CamsimQuill, RegisterRepliesAreFramedWithTheSumOfTheValueBytes) {
    startAwake();
    // The count, as the program's first read after waking the camera sees it on the wire.
    EXPECT_EQ(exchange(Bytes{0x1B, 0x43, 0x02, 0x00, 0x01, 0x0A, 0x0B, 0x00}, 10),
              (Bytes{0x03, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00}));
    // exchange() leaves the reply unacknowledged, whereas value() sends this byte itself.
    host->write({0x06});
    // Select image 1 exactly as the program does.
    EXPECT_EQ(
        exchange(Bytes{0x1B, 0x43, 0x06, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00}, 1),
        Bytes{0x06});
    EXPECT_EQ(value(4), 1u);
    // A size above 65535 needs all four value bytes and a carry in the sum.
    Bytes r = exchange(quillwire::readRegister(12), 10);
    EXPECT_EQ(r, quillwire::reply(static_cast<std::uint32_t>(store.memory[0].data.size())));
}

TEST_F(CamsimQuill, EachImageHasItsSizeAndThumbnailSize) {
    startAwake();
    ASSERT_EQ(value(10), store.memory.size());
    for (unsigned i = 1; i <= store.memory.size(); ++i) {
        ASSERT_TRUE(select(i)) << i;
        EXPECT_EQ(value(12), store.memory[i - 1].data.size()) << i;
        std::uint32_t thumbnail = value(13);
        EXPECT_GT(thumbnail, 100u) << i;
        EXPECT_LT(thumbnail, 20000u) << i;
    }
}

TEST_F(CamsimQuill, ImageComesIn2048BytePacketsEachAnswered) {
    startAwake();
    ASSERT_TRUE(select(2));
    const Bytes& want = store.memory[1].data;
    Received got = read(14, want.size());
    EXPECT_EQ(got.data, want);
    // Rounds up: 5000 bytes would need (5000 + 2047) / 2048 = 3 packets of 2048, 2048 and 904
    // bytes. An exact multiple such as 4096 gives two full packets and no empty one at the end.
    ASSERT_EQ(got.packets.size(), (want.size() + 2047) / 2048);
    for (std::size_t i = 0; i < got.packets.size(); ++i) {
        const Bytes& p = got.packets[i];
        // The last packet is told apart by its first byte, 03 instead of 02, and not by being
        // short, since it may be full.
        bool last = i + 1 == got.packets.size();
        std::size_t length = last ? want.size() - 2048 * i : 2048;
        EXPECT_EQ(p[2] | (p[3] << 8), static_cast<int>(length)) << i;
        EXPECT_EQ(p[0], last ? 0x03 : 0x02) << i;
    }
    // The camera is ready for the next command at once.
    EXPECT_EQ(value(10), 4u);
}

TEST_F(CamsimQuill, ThumbnailIsAnEightyBySixtyJfifFile) {
    startAwake();
    ASSERT_TRUE(select(3));
    // Thumbnails have their own pair of registers, 13 for the size and 15 for the data, next to 12
    // and 14 for the picture.
    std::uint32_t size = value(13);
    Received got = read(15, size);
    ASSERT_EQ(got.data.size(), size);
    // A JPEG file starts with FF D8, and FF E0 opens the JFIF segment. Two length bytes follow,
    // which puts the name at offset 6.
    EXPECT_EQ(Bytes(got.data.begin(), got.data.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE0}));
    EXPECT_EQ(std::string(got.data.begin() + 6, got.data.begin() + 10), "JFIF");
    auto image = camsim::decodeJpeg(got.data);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 80);
    EXPECT_EQ(image->height, 60);
}

TEST_F(CamsimQuill, DeleteIsAcknowledgedTwiceAndLaterImagesMoveDown) {
    startAwake();
    ASSERT_TRUE(select(2));
    // 0x06 accepts the packet and 0x05 reports the erase as done.
    EXPECT_EQ(exchange(Bytes{0x1B, 0x43, 0x03, 0x00, 0x02, 0x07, 0x00, 0x09, 0x00}, 2),
              (Bytes{0x06, 0x05}));
    EXPECT_EQ(value(10), 3u);
    for (unsigned i = 1; i <= 3; ++i) {
        ASSERT_TRUE(select(i));
        // With image 2 gone, numbers 1, 2 and 3 stand for memory[0], memory[2] and memory[3].
        EXPECT_EQ(value(12), store.memory[i == 1 ? 0 : i].data.size()) << i;
    }
    // The last one deleted, no image is current.
    ASSERT_EQ(exchange(quillwire::action(7), 2), (Bytes{0x06, 0x05}));
    host->write(quillwire::readRegister(12));
    EXPECT_TRUE(quiet());
    EXPECT_FALSE(select(3, 400));
}

TEST_F(CamsimQuill, SpeedCodeSwitchesTheCameraAfterItsAcknowledgement) {
    struct Case {
        std::uint32_t code;
        unsigned speed;
    };
    const Case cases[] = {{5, 115200}, {4, 57600}, {3, 38400}, {1, 9600}, {2, 19200}, {0, 19200}};
    start({"--check-line"});
    host->write({0x00});
    ASSERT_EQ(host->read(1), Bytes{0x15});
    unsigned speed = 19200;
    for (const Case& c : cases) {
        // Code 5 as the program sends it: 1B 53 06 00 00 11 05 00 00 00 16 00.
        Bytes write = quillwire::writeRegister(17, c.code, 0x53);
        if (c.code == 5) {
            EXPECT_EQ(write, (Bytes{0x1B, 0x53, 0x06, 0x00, 0x00, 0x11, 0x05, 0x00, 0x00, 0x00,
                                    0x16, 0x00}));
        }
        // The acknowledgement still travels at the old speed, so the host changes over only after
        // reading it. Each case starts from the speed the one before it left behind.
        host->setSpeed(speed);
        EXPECT_EQ(exchange(write, 1), Bytes{0x06}) << c.code;
        speed = c.speed;
        host->setSpeed(speed);
        // Only the matching speed carries a clean reply.
        EXPECT_EQ(value(17), c.code) << c.code;
    }
}

TEST_F(CamsimQuill, MalformedOrUnknownPacketsGoUnanswered) {
    Bytes badSum = quillwire::readRegister(10);
    // Byte 6 is the low half of the checksum: 0B becomes 0A while the payload stays valid.
    badSum[6] ^= 1;
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"select 0", quillwire::writeRegister(4, 0)},
        {"select past the last", quillwire::writeRegister(4, 5)},
        {"bad checksum", badSum},
        {"unknown register", quillwire::readRegister(99)},
        {"count is read-only", quillwire::writeRegister(10, 1)},
        {"unknown action", quillwire::action(8)},
        {"action with a stray byte", quillwire::packet(0x43, {0x02, 0x07, 0x01})},
        {"unknown data register", quillwire::readData(16)},
        {"speed with the command kind", quillwire::writeRegister(17, 3)},
        {"select with the speed kind", quillwire::writeRegister(4, 1, 0x53)},
        {"unknown speed code", quillwire::writeRegister(17, 6, 0x53)},
        {"unknown operation", quillwire::packet(0x43, {0x03, 0x0A})},
        {"short write", quillwire::packet(0x43, {0x00, 0x04, 0x01})},
    };
    startAwake();
    // All cases run against one camera in turn, so a bad packet must not disturb it either. The
    // count read at the end shows that it still listens.
    for (const auto& [name, bytes] : cases) {
        host->write(bytes);
        EXPECT_TRUE(quiet(300)) << name;
    }
    // Nothing was selected, so nothing has a size or data.
    for (std::uint8_t reg : {12, 13}) {
        host->write(quillwire::readRegister(reg));
        EXPECT_TRUE(quiet(300)) << int(reg);
    }
    host->write(quillwire::readData(14));
    EXPECT_TRUE(quiet(300));
    EXPECT_EQ(value(10), 4u);
}

TEST_F(CamsimQuill, RefusedPacketEndsTheTransfer) {
    startAwake();
    ASSERT_TRUE(select(1));
    host->write(quillwire::readData(14));
    // A full packet is 4 header bytes, 2048 of data and 2 of checksum.
    Bytes first = host->read(2054);
    ASSERT_EQ(first.size(), 2054u);
    // After 0x11 the camera neither repeats the packet nor sends the next one, and takes commands
    // again.
    host->write({0x11});
    EXPECT_TRUE(quiet());
    EXPECT_EQ(value(10), 4u);
}

// A family camera answers the data read of an empty picture with one empty last packet.
TEST_F(CamsimQuill, EmptyImageIsServedAsOneEmptyLastPacket) {
    fs::path images = scratch("camsim-quill-images");
    fs::create_directories(images);
    std::ofstream(images / "a.jpg", std::ios::binary).write("", 0);
    {
        // The inner block closes the file, and so writes out its buffer, before the camera starts
        // and reads the folder.
        std::ofstream out(images / "b.jpg", std::ios::binary);
        const Bytes& data = store.memory[0].data;
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<long>(data.size()));
    }
    startAwake({"--images", images.string()});
    ASSERT_EQ(value(10), 2u);
    ASSERT_TRUE(select(1));
    EXPECT_EQ(value(12), 0u);
    // An empty packet is six bytes, the header and a zero sum. The seventh byte asked for would
    // expose anything sent after it.
    EXPECT_EQ(exchange(quillwire::readData(14), 7), (Bytes{0x03, 0x00, 0x00, 0x00, 0x00, 0x00}));
    host->write({0x06});
    EXPECT_TRUE(quiet());
    ASSERT_TRUE(select(2));
    EXPECT_EQ(value(12), store.memory[0].data.size());
    fs::remove_all(images);
}

TEST_F(CamsimQuill, EmptyPictureFlagEmptiesThatPictureOnly) {
    startAwake({"--empty-picture", "2"});
    ASSERT_TRUE(select(2));
    EXPECT_EQ(value(12), 0u);
    EXPECT_EQ(exchange(quillwire::readData(14), 7), (Bytes{0x03, 0x00, 0x00, 0x00, 0x00, 0x00}));
    host->write({0x06});
    ASSERT_TRUE(select(3));
    EXPECT_EQ(value(12), store.memory[2].data.size());
}

// The erase happens between the two answers; what the host sends meanwhile waits its turn.
TEST_F(CamsimQuill, SlowDeleteSendsItsCompletionLate) {
    startAwake({"--slow-delete", "1500"});
    ASSERT_TRUE(select(1));
    host->write(quillwire::action(7));
    // The wait of 700 ms ends well inside the erase of 1500 ms, so only the acknowledgement may be
    // there.
    EXPECT_EQ(host->read(2, 700), Bytes{0x06});
    host->write(quillwire::readRegister(10));
    EXPECT_EQ(host->read(1, 3000), Bytes{0x05});
    // The count was asked for during the erase but is answered after it, so it is already 3 and
    // not 4.
    EXPECT_EQ(host->read(10), quillwire::reply(3));
}

TEST_F(CamsimQuill, EveryCameraOfTheFamilyAnswersAlike) {
    for (const char* model : {"agfa", "epson", "olympus", "sanyo", "sierra", "toshiba", "quill"}) {
        start({}, model);
        host->write({0x00});
        EXPECT_EQ(host->read(1), Bytes{0x15}) << model;
        EXPECT_EQ(exchange(quillwire::readRegister(10), 10), quillwire::reply(4)) << model;
        // The host is dropped before the process, and the next model gets a new pty.
        host.reset();
        sim.reset();
    }
}

// The faults of the family's own (those every family shares are tried in camsim_faults).

TEST_F(CamsimQuill, EveryNthDataPacketHasABadChecksum) {
    startAwake({"--bad-checksum-every", "2"});
    ASSERT_TRUE(select(1));
    // read() checks the sums itself: the first packet passes, the second is kept in `packets`
    // only, and so `data` ends after 2048 bytes.
    Received got = read(14, store.memory[0].data.size());
    // The second packet is refused with 0x11, and the camera stops there.
    ASSERT_EQ(got.packets.size(), 2u);
    EXPECT_EQ(got.data, Bytes(store.memory[0].data.begin(), store.memory[0].data.begin() + 2048));
    EXPECT_TRUE(quiet());
}

TEST_F(CamsimQuill, ChosenImageCannotBeSelected) {
    startAwake({"--refuse-select", "2"});
    EXPECT_TRUE(select(1));
    EXPECT_FALSE(select(2, 400));
    EXPECT_TRUE(select(3));
    EXPECT_EQ(value(4), 3u);
}

TEST_F(CamsimQuill, OnlyEveryNthSelectionIsAnswered) {
    startAwake({"--answer-select-every", "3"});
    std::vector<bool> answered;
    for (unsigned n : {1, 2, 3, 4, 1})
        answered.push_back(select(n, 400));
    EXPECT_EQ(answered, (std::vector<bool>{false, false, true, false, false}));
    // The unanswered selections changed nothing.
    EXPECT_EQ(value(4), 3u);
    EXPECT_EQ(value(12), store.memory[2].data.size());
}

TEST_F(CamsimQuill, PacketSizeCanExceedTheProgramsArea) {
    startAwake({"--packet-size", "4096"});
    ASSERT_TRUE(select(1));
    Received got = read(14, store.memory[0].data.size());
    EXPECT_EQ(got.data, store.memory[0].data);
    ASSERT_GE(got.packets.size(), 2u);
    // read() takes each length from the header, so larger packets need no change there. The 6 is
    // the header plus the checksum.
    EXPECT_EQ(got.packets[0].size(), 4096u + 6);
}

TEST_F(CamsimQuill, SignatureCountSetsHowOftenTheWakeUpIsAnswered) {
    const std::pair<const char*, Bytes> cases[] = {
        {"0", {}}, {"2", {0x15, 0x15}}, {"3", {0x15, 0x15, 0x15}}};
    for (const auto& [count, want] : cases) {
        // startAwake() would not do here, as it insists on a signature and the first case has
        // none.
        start({"--signature-count", count});
        host->write({0x00});
        // Four bytes are more than any case expects, so one signature too many would show.
        EXPECT_EQ(host->read(4, 400), want) << count;
        host.reset();
        sim.reset();
    }
}

TEST_F(CamsimQuill, SessionAtTheConfiguredSpeedThenRest) {
    start({"--check-line"});
    // Both rounds use the same camera, so the second finds one image fewer: 4, then 3.
    for (int request = 0; request < 2; ++request) {
        // Wake at the rest speed, switch both ends to 57600, work, and put the camera to rest.
        host->setSpeed(19200);
        host->write({0x00});
        ASSERT_EQ(host->read(2, 400), Bytes{0x15}) << request;
        ASSERT_EQ(exchange(quillwire::writeRegister(17, 4, 0x53), 1), Bytes{0x06});
        host->setSpeed(57600);
        const unsigned count = value(10);
        ASSERT_EQ(count, 4u - request);
        // Taking the last image each time keeps the others in place, so memory[count - 1] is right
        // in both rounds.
        ASSERT_TRUE(select(count));
        const Bytes& want = store.memory[count - 1].data;
        ASSERT_EQ(value(12), want.size());
        EXPECT_EQ(read(14, want.size()).data, want);
        EXPECT_EQ(exchange(quillwire::action(7), 2), (Bytes{0x06, 0x05}));
        // Code 0 brings the camera back to 19200, where the next round wakes it. The host still
        // reads the acknowledgement at 57600.
        ASSERT_EQ(exchange(quillwire::writeRegister(17, 0, 0x53), 1), Bytes{0x06});
    }
}
