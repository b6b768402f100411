// The Kodak command-and-packet protocol against an in-memory port: exact bytes and texts.

#include <gtest/gtest.h>

#include <numeric>

#include "ConnectionSettings.h"
#include "FakeMainWindow.h"
#include "PortDouble.h"
#include "TestCameras.h"

namespace {

using Bytes = PortDouble::Bytes;

// The checksum of the protocol: the exclusive or of the given range, which must lie within the
// bytes. An empty range gives 0.
unsigned char xorOf(const Bytes& bytes, std::size_t from, std::size_t count) {
    unsigned char sum = 0;
    for (std::size_t i = from; i < from + count; ++i)
        sum ^= bytes[i];
    return sum;
}

Bytes command(unsigned char code, unsigned char b1 = 0, unsigned char b2 = 0,
              unsigned char b3 = 0) {
    // Fixed frame of eight bytes: the code, up to three arguments used by these tests, three zeros
    // and the closing 0x1A.
    return {code, b1, b2, b3, 0, 0, 0, 0x1A};
}

// The data bytes for a transfer: a pattern that makes misplaced bytes show.
Bytes pattern(std::size_t count) {
    Bytes data(count);
    // i * 7 alone repeats every 256 bytes, so blocks of that size would look alike. Adding i / 256
    // shifts each block by one: byte 0 is 0 and byte 256 is 1, so swapped or repeated packets are
    // noticed.
    for (std::size_t i = 0; i < count; ++i)
        data[i] = static_cast<unsigned char>(i * 7 + i / 256);
    return data;
}

// One camera packet of the given size carrying data from offset; short data is padded.
Bytes packet(CameraType model, std::size_t size, const Bytes& data, std::size_t offset,
             unsigned char control = 0x01, bool corrupt = false) {
    // Only the DC210 puts a control byte in front. Its 1026-byte packet holds 1024 data bytes,
    // while a 257-byte packet of the other models holds 256 and just the checksum.
    const bool withControl = model == kodakDC210;
    const std::size_t dataSize = size - 1 - (withControl ? 1 : 0);
    Bytes out;
    if (withControl)
        out.push_back(control);
    for (std::size_t i = 0; i < dataSize; ++i)
        out.push_back(offset + i < data.size() ? data[offset + i] : 0xEE);
    // The checksum covers the data and its padding but not the control byte. Flipping bits with
    // 0x5A always yields a different value, so a corrupt packet is certain to fail.
    out.push_back(xorOf(out, withControl ? 1 : 0, dataSize) ^ (corrupt ? 0x5A : 0));
    return out;
}

// Connects a minimal Kodak driver to the in-memory port and the recording window. A test opens a
// model, scripts the camera's answers, calls one driver method, then checks the bytes, the texts
// and that the script is used up.
class KodakProtocolTest : public ::testing::Test {
protected:
    KodakProtocolTest() : installed("COM1") {}
    // The camera object leaves its port alone when it goes; the test must not.
    ~KodakProtocolTest() override {
        if (camera && camera->connected)
            camera->closePort();
    }

    // May be called again within a test: the old port is closed first, and the old camera object
    // is destroyed, so references from an earlier call are no longer valid. The window's records
    // are cleared, but what the port recorded is kept.
    TestKodakCamera& openCamera(CameraType model) {
        if (camera && camera->connected)
            camera->closePort();
        window.settings().cameraType = model;
        camera = std::make_unique<TestKodakCamera>(&window);
        EXPECT_TRUE(camera->openPort(9600)) << window.debugLines().back();
        window.clearRecords();
        return *camera;
    }

    // Scripts a whole transfer: the first packet waits, each 0xD2 brings the next, the last
    // brings the completion byte.
    void scriptTransfer(CameraType model, std::size_t packetSize, const Bytes& data) {
        const std::size_t dataSize = packetSize - (model == kodakDC210 ? 2 : 1);
        // Rounds up: 20736 bytes at 1024 per packet need 21, the last carrying 256. The data must
        // not be empty, since one packet is fed in any case.
        const std::size_t packets = (data.size() + dataSize - 1) / dataSize;
        // readData sends no command of its own, so the first packet has to be waiting before it is
        // called.
        port().feed(packet(model, packetSize, data, 0));
        for (std::size_t i = 1; i < packets; ++i)
            port().expect({0xD2}, packet(model, packetSize, data, i * dataSize));
        port().expect({0xD2}, {0x00});
    }

    void expectScriptDone() {
        // The streamed front() is evaluated only when the check fails, so an empty list is no
        // problem.
        EXPECT_TRUE(port().problems().empty()) << port().problems().front();
        EXPECT_EQ(port().pendingExchanges(), 0u);
    }

    PortDouble& port() { return installed.port(); }

    // Destroyed in reverse order: the camera goes first, then the port it used, then the window it
    // was given.
    FakeMainWindow window;
    InstalledPort installed;
    std::unique_ptr<TestKodakCamera> camera;
};

TEST_F(KodakProtocolTest, ACommandIsEightBytesAndNeedsD1) {
    auto& cam = openCamera(kodakDC120);
    port().expect(command(0x4A, 1), {0xD1});
    EXPECT_TRUE(cam.sendCommand(0x4A, 1, 0, 0, 0, 0, 0));
    EXPECT_TRUE(window.hasLine("sending command 0x4A"));
    // The same command is answered with another byte than 0xD1, which must count as a refusal and
    // be named in the log.
    port().expect(command(0x4A, 1), {0xD2});
    EXPECT_FALSE(cam.sendCommand(0x4A, 1));
    EXPECT_TRUE(window.hasLine("...ERROR: camera replied with 0xD2"));
    // Without a reply the read comes back empty, which must fail the command as well.
    port().expect(command(0x7F));
    EXPECT_FALSE(cam.sendCommand(0x7F));
    expectScriptDone();
}

// The payload is 58 bytes: a name field of 48 filled up with zeros, eight bytes of 0xFF and two
// zeros. The path here takes 29 bytes, so 29 to 47 must be zero.
TEST_F(KodakProtocolTest, ThePathPayload) {
    unsigned char payload[58];
    const std::string path = std::string("\\PCCARD\\DCIMAGES\\") + "DCP00001.KDC";
    ASSERT_EQ(path.size(), 29u);
    ASSERT_TRUE(KodakCamera::makePathPayload(path, payload));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(payload), 29), path);
    for (int i = 29; i < 48; ++i)
        EXPECT_EQ(payload[i], 0) << i;
    for (int i = 48; i < 56; ++i)
        EXPECT_EQ(payload[i], 0xFF) << i;
    EXPECT_EQ(payload[56], 0);
    EXPECT_EQ(payload[57], 0);
    // 47 characters still leave the terminating 0; 48 do not fit.
    EXPECT_TRUE(KodakCamera::makePathPayload(std::string(47, 'A'), payload));
    EXPECT_EQ(payload[47], 0);
    EXPECT_FALSE(KodakCamera::makePathPayload(std::string(48, 'A'), payload));
}

// One way the camera can react to a host packet. There is one answer per expected send, so the
// length of the list also says how often the packet must go out.
struct HostPacketCase {
    const char* name;
    std::vector<Bytes> answers; // the camera's answer to each send
    bool result;
    int resendLines;
};

class HostPackets : public KodakProtocolTest,
                    public ::testing::WithParamInterface<HostPacketCase> {};

TEST_P(HostPackets, AreResentOnlyOnE3) {
    auto& cam = openCamera(kodakDC210);
    unsigned char payload[58];
    ASSERT_TRUE(KodakCamera::makePathPayload("\\PCCARD\\DCIMAGES\\DCP00001.KDC", payload));
    // On the line the payload is preceded by 0x80 and followed by its checksum, which leaves out
    // the 0x80: 1 + 58 + 1 = 60 bytes.
    Bytes line{0x80};
    line.insert(line.end(), payload, payload + 58);
    line.push_back(xorOf(line, 1, 58));
    // Each step expects the complete packet again, so a resend that left out the header or
    // checksum would be reported.
    for (const Bytes& answer : GetParam().answers)
        port().expect(line, answer);
    EXPECT_EQ(cam.writePacket(payload, 58), GetParam().result);
    EXPECT_TRUE(window.hasLine("writing 58-byte packet to camera"));
    EXPECT_EQ(window.countLines("...checksum error; resending packet..."), GetParam().resendLines);
    // Counts the sends: two rejections and an acceptance make 3 * 60 = 180 bytes.
    EXPECT_EQ(port().written().size(), 60 * GetParam().answers.size());
    expectScriptDone();
}

// One answer for the first send and one for each permitted resend. A driver that tried once more
// would produce an unscripted write.
std::vector<Bytes> rejectedEveryTime() {
    return std::vector<Bytes>(KodakCamera::maxPacketResends + 1, Bytes{0xE3});
}

// Only 0xE3 leads to a resend; a different byte or no answer ends the attempt after one send. The
// silent case holds one empty answer, meaning a single send without reply, not an empty list. The
// lambda turns each name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Answers, HostPackets,
                         ::testing::Values(HostPacketCase{"accepted", {{0xD2}}, true, 0},
                                           HostPacketCase{
                                               "twiceRejected", {{0xE3}, {0xE3}, {0xD2}}, true, 2},
                                           HostPacketCase{"wrongAnswer", {{0xE2}}, false, 0},
                                           HostPacketCase{"silence", {{}}, false, 0},
                                           HostPacketCase{"alwaysRejected", rejectedEveryTime(),
                                                          false, KodakCamera::maxPacketResends}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KodakProtocolTest, OnlyFiftyEightBytePayloadsAreSent) {
    auto& cam = openCamera(kodakDC210);
    unsigned char payload[60] = {};
    // The length is checked before anything goes out, so the port must have seen no byte at all.
    EXPECT_FALSE(cam.writePacket(payload, 60));
    EXPECT_TRUE(window.hasLine("...ERROR: only 58-byte buffers are acceptable"));
    EXPECT_TRUE(port().written().empty());
}

TEST_F(KodakProtocolTest, AColourThumbnailIsTwentyOnePackets) {
    auto& cam = openCamera(kodakDC210);
    const Bytes data = pattern(20736);
    scriptTransfer(kodakDC210, 1026, data);
    // Sixteen extra bytes filled with 0xCC lie behind the requested length. The last packet
    // carries 256 wanted bytes and 768 of padding, and copying it whole would overwrite them.
    Bytes buffer(20736 + 16, 0xCC);
    ASSERT_TRUE(cam.readData(buffer.data(), 20736, 1026));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 20736), data);
    // Nothing beyond the requested length is touched.
    EXPECT_EQ(buffer[20736], 0xCC);
    EXPECT_TRUE(window.hasLine("reading 20736 bytes in 1026-byte packets..."));
    const auto status = window.statusTexts();
    // The status is shown before each packet with the count so far, so it runs from 0 to 20480 and
    // does not reach 20736.
    ASSERT_EQ(status.size(), 21u);
    for (std::size_t i = 0; i < 21; ++i)
        EXPECT_EQ(status[i], "Transfered " + std::to_string(i * 1024) + " of 20736 bytes.");
    const auto progress = window.progressCalls();
    // One call for each of the 21 packets, and a closing call with 0 of 0 that resets the display.
    ASSERT_EQ(progress.size(), 22u);
    EXPECT_EQ(progress[20], (std::pair<unsigned long, unsigned long>(20480, 20736)));
    EXPECT_EQ(progress.back(), (std::pair<unsigned long, unsigned long>(0, 0)));
    EXPECT_TRUE(window.hasLine("...finished reading 20736 of 20736"));
    EXPECT_TRUE(window.hasLine("wait for a 0x00 response from the camera..."));
    // Twenty of these bytes ask for the next packet, and the last one acknowledges packet 21 and
    // brings the completion byte.
    EXPECT_EQ(port().written(), Bytes(21, 0xD2));
    expectScriptDone();
}

// Even sizes with room for a control byte belong to the DC210 and odd ones to the other Kodak
// models; the pairs that mix them are refused, as is 1025 for the Sanyo.
TEST_F(KodakProtocolTest, PacketSizesAreCheckedPerModel) {
    struct Case {
        CameraType model;
        std::uint32_t size;
        bool allowed;
    };
    for (const Case& c :
         {Case{kodakDC120, 1026, false}, Case{kodakDC25, 18, false}, Case{kodakDC210, 1025, false},
          Case{sanyoVPCDSC, 1025, false}, Case{kodakDC210, 18, true}, Case{kodakDC120, 513, true},
          Case{kodakDC25, 1025, true}}) {
        auto& cam = openCamera(c.model);
        // A read of length 0 with a permitted size goes straight to the completion byte, so only
        // that has to be waiting. This tests the size check without any packets.
        if (c.allowed)
            port().feed({0x00});
        unsigned char buffer[1];
        EXPECT_EQ(cam.readData(buffer, 0, c.size), c.allowed) << c.model << " " << c.size;
        EXPECT_EQ(window.hasLine("ERROR: illegal packet size specified"), !c.allowed);
        // The one-byte read is the wait for completion; a refused size must not get that far.
        EXPECT_EQ(window.countLines("...reading 1 bytes"), c.allowed ? 1 : 0);
    }
    EXPECT_TRUE(port().written().empty());
}

TEST_F(KodakProtocolTest, OnePacketShowsNoProgress) {
    auto& cam = openCamera(kodakDC120);
    const Bytes data = pattern(256);
    // 256 data bytes fill exactly one 257-byte packet, and for a single packet neither status
    // texts nor progress calls are made.
    scriptTransfer(kodakDC120, 257, data);
    Bytes buffer(256);
    EXPECT_TRUE(cam.readData(buffer.data(), 256, 257));
    EXPECT_EQ(buffer, data);
    EXPECT_TRUE(window.statusTexts().empty());
    EXPECT_TRUE(window.progressCalls().empty());
    expectScriptDone();
}

TEST_F(KodakProtocolTest, ZeroBytesOnlyWaitForCompletion) {
    auto& cam = openCamera(kodakDC25);
    port().feed({0x00});
    // With length 0 the buffer is not used, so a null pointer is allowed. No packet is read and no
    // 0xD2 is sent; only the completion byte is taken.
    EXPECT_TRUE(cam.readData(nullptr, 0, 1025));
    EXPECT_FALSE(window.hasLine("...reading packet"));
    EXPECT_TRUE(port().written().empty());
}

TEST_F(KodakProtocolTest, TheSurplusOfTheLastPacketIsDropped) {
    auto& cam = openCamera(kodakDC25);
    const Bytes data = pattern(20);
    // 17-byte packets carry 16 data bytes, so the second brings the last 4 and 12 of padding. The
    // buffer has exactly 20 bytes and no room for the rest.
    scriptTransfer(kodakDC25, 17, data);
    Bytes buffer(20);
    EXPECT_TRUE(cam.readData(buffer.data(), 20, 17));
    EXPECT_EQ(buffer, data);
    expectScriptDone();
}

TEST_F(KodakProtocolTest, AStrangeControlByteIsOnlyWarnedAbout) {
    auto& cam = openCamera(kodakDC210);
    const Bytes data = pattern(16);
    // The control byte is outside the checksum, so the packet is otherwise valid and its data must
    // still be accepted.
    port().feed(packet(kodakDC210, 18, data, 0, 0x02));
    port().expect({0xD2}, {0x00});
    Bytes buffer(16);
    EXPECT_TRUE(cam.readData(buffer.data(), 16, 18));
    EXPECT_EQ(buffer, data);
    EXPECT_TRUE(window.hasLine("...WARNING: packet control byte is 0x02 instead of 0x01"));
    expectScriptDone();
}

TEST_F(KodakProtocolTest, ABadChecksumPurgesAndAsksAgain) {
    auto& cam = openCamera(kodakDC120);
    const Bytes data = pattern(512);
    // A corrupt first packet followed by garbage on the line.
    port().feed(packet(kodakDC120, 257, data, 0, 0x01, true));
    // These bytes must be purged before the packet is requested again; otherwise they would be
    // read as the start of the repeated packet and shift it by three.
    port().feed({0x11, 0x22, 0x33});
    // 0xE3 asks for the same packet once more, so the answer starts at offset 0 again; 0xD2 then
    // moves on to offset 256.
    port().expect({0xE3}, packet(kodakDC120, 257, data, 0));
    port().expect({0xD2}, packet(kodakDC120, 257, data, 256));
    port().expect({0xD2}, {0x00});
    Bytes buffer(512);
    EXPECT_TRUE(cam.readData(buffer.data(), 512, 257));
    EXPECT_EQ(buffer, data);
    // "0 of 512" appears twice because the failed packet adds nothing to the count.
    EXPECT_EQ(window.statusTexts(),
              (std::vector<std::string>{
                  "Transfered 0 of 512 bytes.", "...packet failed checksum; requesting again...",
                  "Transfered 0 of 512 bytes.", "Transfered 256 of 512 bytes."}));
    EXPECT_TRUE(window.hasLine("purging 3 characters in the input queue:"));
    expectScriptDone();
}

TEST_F(KodakProtocolTest, APacketThatAlwaysFailsItsChecksumEndsTheRead) {
    auto& cam = openCamera(kodakDC210);
    const Bytes data = pattern(1024);
    const Bytes bad = packet(kodakDC210, 1026, data, 0, 0x01, true);
    port().feed(bad);
    // The first packet is already waiting, so the camera is asked again maxChecksumRetries times,
    // each time with the same bad result.
    for (int i = 0; i < KodakCamera::maxChecksumRetries; ++i)
        port().expect({0xE3}, bad);
    // Room for two packets, which makes this a transfer with progress calls, so the reset at the
    // end can be checked.
    Bytes buffer(2048);
    EXPECT_FALSE(cam.readData(buffer.data(), 2048, 1026));
    // The message is also logged for the final failure, after which no 0xE3 follows. That gives
    // one line more than there are requests.
    EXPECT_EQ(window.countLines("...packet failed checksum; requesting again..."),
              KodakCamera::maxChecksumRetries + 1);
    EXPECT_EQ(window.countLinesStartingWith("...ERROR: packet failed checksum"), 1);
    // A read that gave up must not wait for a completion byte, as the camera has not finished its
    // transfer.
    EXPECT_FALSE(window.hasLine("wait for a 0x00 response from the camera..."));
    EXPECT_EQ(window.progressCalls().back(), (std::pair<unsigned long, unsigned long>(0, 0)));
    expectScriptDone();
}

TEST_F(KodakProtocolTest, SilenceOrAShortPacketEndsTheReadWithoutCompletion) {
    auto& cam = openCamera(kodakDC210);
    const Bytes data = pattern(1024);
    port().feed(packet(kodakDC210, 514, data, 0));
    Bytes second = packet(kodakDC210, 514, data, 512);
    // Cutting the packet to 100 of 514 bytes makes the line go quiet in the middle of it.
    second.resize(100);
    port().expect({0xD2}, second);
    Bytes buffer(1024);
    EXPECT_FALSE(cam.readData(buffer.data(), 1024, 514));
    EXPECT_TRUE(window.hasLine("...WARNING: only 100 of a 514-byte packet were read"));
    // The part that arrived is not counted: only the first packet's 512 bytes are.
    EXPECT_TRUE(window.hasLine("...finished reading 512 of 1024"));
    EXPECT_FALSE(window.hasLine("wait for a 0x00 response from the camera..."));
    // The progress display is reset after a failure too.
    EXPECT_EQ(window.progressCalls().back(), (std::pair<unsigned long, unsigned long>(0, 0)));
}

TEST_F(KodakProtocolTest, AWrongCompletionByteFailsTheRead) {
    auto& cam = openCamera(kodakDC120);
    const Bytes data = pattern(16);
    port().feed(packet(kodakDC120, 17, data, 0));
    // The packet itself is good and reaches the buffer, yet any completion byte other than 0x00
    // must make the whole read fail.
    port().expect({0xD2}, {0x05});
    Bytes buffer(16);
    EXPECT_FALSE(cam.readData(buffer.data(), 16, 17));
    EXPECT_EQ(buffer, data);
    EXPECT_TRUE(window.hasLine("...ERROR: camera replied with 0x05"));
}

// asked is the speed passed to setSpeed and taken the one that must result. b2 and b3 are the
// command's second and third argument bytes for it.
struct SpeedCase {
    std::uint32_t asked;
    std::uint32_t taken;
    unsigned char b2, b3;
};

class SpeedCodes : public KodakProtocolTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedCodes, SwitchCameraThenPort) {
    auto& cam = openCamera(kodakDC210);
    const SpeedCase& c = GetParam();
    // The first argument stays 0. The rate of the port may change only after the camera's 0xD1, as
    // the answer still comes at the old speed.
    port().expect(command(0x41, 0, c.b2, c.b3), {0xD1});
    EXPECT_TRUE(cam.setSpeed(c.asked));
    EXPECT_EQ(window.statusTexts(),
              (std::vector<std::string>{"Setting camera connection speed to " +
                                        std::to_string(c.taken) + "."}));
    EXPECT_TRUE(window.hasLine("...camera accepted request for new connection speed"));
    EXPECT_EQ(cam.portSpeed, c.taken);
    // Checks the rate the device was really given, not just the speed the driver remembers.
    EXPECT_EQ(port().rateSets.back(), c.taken);
    expectScriptDone();
}

// The two bytes spell the first four digits of the speed in hexadecimal: 19200 gives 19 20 and
// 115200 gives 11 52, while 9600 gives 96 00. 14400 has no code and falls back to 9600.
INSTANTIATE_TEST_SUITE_P(
    Speeds, SpeedCodes,
    ::testing::Values(SpeedCase{9600, 9600, 0x96, 0x00}, SpeedCase{19200, 19200, 0x19, 0x20},
                      SpeedCase{38400, 38400, 0x38, 0x40}, SpeedCase{57600, 57600, 0x57, 0x60},
                      SpeedCase{115200, 115200, 0x11, 0x52}, SpeedCase{230400, 230400, 0x23, 0x04},
                      SpeedCase{14400, 9600, 0x96, 0x00}));

TEST_F(KodakProtocolTest, AnUnacknowledgedSpeedSwitchKeepsThePortSpeed) {
    auto& cam = openCamera(kodakDC210);
    // No reply is scripted, so the request goes unanswered.
    port().expect(command(0x41, 0, 0x11, 0x52));
    EXPECT_FALSE(cam.setSpeed(115200));
    EXPECT_EQ(cam.portSpeed, 9600u);
    // The single entry comes from opening the port at 9600; a second would mean that the host had
    // switched without the camera.
    EXPECT_EQ(port().rateSets.size(), 1u);
}

TEST_F(KodakProtocolTest, TheCardIsBypassedOnlyOffTheDC210) {
    window.settings().ignoreMemoryCard = 1;
    auto& dc120 = openCamera(kodakDC120);
    // Bypassing counts as success, but the card is not marked open and no byte is sent.
    EXPECT_TRUE(dc120.openCard());
    EXPECT_FALSE(dc120.cardOpen);
    EXPECT_TRUE(window.hasLine("...ignore flag has been set, bypassing ATA card"));
    EXPECT_TRUE(port().written().empty());

    // The flag is still set, yet on this model the command goes out. The call replaces the camera
    // object, so dc120 must not be used from here on.
    auto& dc210 = openCamera(kodakDC210);
    port().expect(command(0x96), {0xD1, 0x00});
    EXPECT_TRUE(dc210.openCard());
    EXPECT_TRUE(dc210.cardOpen);
    expectScriptDone();
}

TEST_F(KodakProtocolTest, OpenAndCloseTheCard) {
    auto& cam = openCamera(kodakDC120);
    // Closing a card that is not open succeeds without a write.
    EXPECT_TRUE(cam.closeCard());
    EXPECT_TRUE(window.hasLine("...ATA card is not opened, bypassing close command"));
    EXPECT_TRUE(port().written().empty());

    // 0xD1 only acknowledges the command; the card counts as open once 0x00 has followed.
    port().expect(command(0x96), {0xD1});
    EXPECT_FALSE(cam.openCard()); // no completion byte
    EXPECT_FALSE(cam.cardOpen);
    port().expect(command(0x96), {0xD1, 0x00});
    EXPECT_TRUE(cam.openCard());
    EXPECT_TRUE(cam.cardOpen);

    // A completion byte other than 0x00 means the close failed, so the card stays marked open and
    // the next closeCard sends the command again instead of bypassing it.
    port().expect(command(0x97), {0xD1, 0x01});
    EXPECT_FALSE(cam.closeCard());
    EXPECT_TRUE(cam.cardOpen);
    port().expect(command(0x97), {0xD1, 0x00});
    EXPECT_TRUE(cam.closeCard());
    EXPECT_FALSE(cam.cardOpen);
    expectScriptDone();
}

} // namespace
