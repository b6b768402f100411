// The Quill family's register protocol against an in-memory port: exact bytes and texts.

#include "QuillPort.h"

namespace {

using namespace quilltest;

using QuillProtocolTest = QuillPortTest;

// The packets are spelled out as plain bytes, so an error shared by the driver and the helpers of
// quill_port.h would still show here. A host packet is 0x1B, a kind, the payload length, the
// payload and its sum. Length and sum take two bytes each, low byte first, and the sum covers only
// the payload: 0x04 + 0x01 gives 0x05.
TEST_F(QuillProtocolTest, PacketsOnTheWire) {
    port().expect({0x1B, 0x43, 0x06, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00}, {0x06});
    EXPECT_TRUE(camera->setRegister(4, 1));
    // All four value bytes, least significant first, and a sum past one byte.
    port().expect({0x1B, 0x43, 0x06, 0x00, 0x00, 0x04, 0xFF, 0xFE, 0x02, 0x01, 0x04, 0x02}, {0x06});
    // The payload adds up to 4 + 255 + 254 + 2 + 1 = 516, or 0x0204, sent as 0x04, 0x02.
    EXPECT_TRUE(camera->setRegister(4, 0x0102FEFF));
    // A speed change is an ordinary write to register 17 (0x11) except for its kind byte, which is
    // 0x53 instead of 0x43.
    port().expect({0x1B, 0x53, 0x06, 0x00, 0x00, 0x11, 0x03, 0x00, 0x00, 0x00, 0x14, 0x00}, {0x06});
    EXPECT_TRUE(camera->setRegister(17, 3, true));
    // An action has a payload of three bytes, and the camera answers it with 0x06 for the packet
    // and 0x05 for its completion.
    port().expect({0x1B, 0x43, 0x03, 0x00, 0x02, 0x07, 0x00, 0x09, 0x00}, {0x06, 0x05});
    EXPECT_TRUE(camera->sendAction(7));
    EXPECT_TRUE(window.hasLine("sending action #7"));
    port().expect({0x1B, 0x43, 0x02, 0x00, 0x01, 0x0A, 0x0B, 0x00}, registerReply(3));
    // After a good register reply the host sends 0x06 of its own; writes and actions have no such
    // closing byte.
    port().expect({0x06});
    std::uint32_t value = 0;
    EXPECT_TRUE(camera->readRegister(10, value));
    EXPECT_EQ(value, 3u);
    EXPECT_TRUE(window.hasLine("sending command to read word from register 0x0A"));
    EXPECT_TRUE(window.hasLine("...word: 3"));
    // A data read of nothing sends the request and, from a camera that sends nothing back,
    // succeeds without a status text.
    port().expect({0x1B, 0x43, 0x02, 0x00, 0x04, 0x0E, 0x12, 0x00});
    port().expect({0x1B, 0x43, 0x02, 0x00, 0x04, 0x0F, 0x13, 0x00});
    window.clearRecords();
    // A null buffer is allowed here because a size of 0 leaves nothing to store.
    EXPECT_TRUE(camera->readData(0x0E, nullptr, 0));
    EXPECT_TRUE(camera->readData(0x0F, nullptr, 0));
    EXPECT_TRUE(window.statusTexts().empty());
    expectScriptDone();
}

TEST_F(QuillProtocolTest, AWriteWithoutItsAcknowledgementFails) {
    // Three ways to miss the acknowledgement: a different byte, silence, and a write that does not
    // go out. The first is logged with the byte received, and all three make setRegister() return
    // false.
    port().expect(selectImage(2), {0x15});
    EXPECT_FALSE(camera->setRegister(4, 2));
    EXPECT_TRUE(window.hasLine("...ERROR: camera replied with 0x15"));
    port().expect(selectImage(2));
    EXPECT_FALSE(camera->setRegister(4, 2));
    port().failWrites(5);
    EXPECT_FALSE(camera->setRegister(4, 2));
    expectScriptDone();
}

// Pairs a requested speed with the code sent to the camera and the rate the port ends up with.
struct SpeedCase {
    // May be a speed without a code of its own; such a request falls back to 9600.
    std::uint32_t asked;
    std::uint32_t code;
    std::uint32_t portSpeed;
};

class QuillSpeeds : public QuillPortTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(QuillSpeeds, SwitchTheCameraThenThePort) {
    const SpeedCase& c = GetParam();
    // The code is acknowledged before the port changes its rate. If the port changed first, the
    // two sides would no longer agree on the rate during this exchange.
    port().expect(writeRegister(17, c.code, true), {0x06});
    EXPECT_TRUE(camera->setSpeed(c.asked));
    EXPECT_TRUE(
        window.hasLine("setting camera connection speed to " + std::to_string(c.portSpeed)));
    EXPECT_EQ(camera->portSpeed, c.portSpeed);
    EXPECT_EQ(port().rateSets.back(), c.portSpeed);
    EXPECT_TRUE(window.statusTexts().empty());
    expectScriptDone();
}

// Asking for 0 sends code 0 and puts the port at 19200, while asking for 19200 sends code 2 for
// the same port rate. The unknown 230400 and 12345 both become code 1 at 9600.
INSTANTIATE_TEST_SUITE_P(Speeds, QuillSpeeds,
                         ::testing::Values(SpeedCase{0, 0, 19200}, SpeedCase{9600, 1, 9600},
                                           SpeedCase{19200, 2, 19200}, SpeedCase{38400, 3, 38400},
                                           SpeedCase{57600, 4, 57600}, SpeedCase{115200, 5, 115200},
                                           SpeedCase{230400, 1, 9600}, SpeedCase{12345, 1, 9600}));

TEST_F(QuillProtocolTest, TheFastestCodeAndAnUnacknowledgedSwitch) {
    port().expect({0x1B, 0x53, 0x06, 0x00, 0x00, 0x11, 0x05, 0x00, 0x00, 0x00, 0x16, 0x00});
    // The number of rate changes is noted because comparing the last rate alone would miss a port
    // that was switched and then switched back.
    const std::size_t rates = port().rateSets.size();
    EXPECT_FALSE(camera->setSpeed(115200));
    EXPECT_EQ(camera->portSpeed, 19200u);
    EXPECT_EQ(port().rateSets.size(), rates);
    expectScriptDone();
}

TEST_F(QuillProtocolTest, ThePortAlwaysOpensAtTheRestSpeed) {
    // The fixture has already opened the port, so it is closed before it can be opened again with
    // another speed.
    camera->closePort();
    window.clearRecords();
    // The 115200 asked for is not used for opening. A higher rate needs the camera's consent
    // through setSpeed(), so the port begins at 19200.
    ASSERT_TRUE(camera->openPort(115200));
    EXPECT_EQ(camera->portSpeed, 19200u);
    EXPECT_EQ(port().rateSets.back(), 19200u);
    EXPECT_TRUE(window.hasLine("...camera connection object type: Quill"));
    EXPECT_TRUE(camera->usesPowerSessions());
}

// A scripted answer to a read of register 12, with what the caller gets and what the host sends
// back.
struct RegisterReplyCase {
    const char* name;
    Bytes reply;
    bool result;
    std::uint32_t value;
    // Whether the host closes the read with 0x06. It does so for a reply that passed all checks,
    // not for a failed one.
    bool acknowledged;
    const char* line;
};

class RegisterReplies : public QuillPortTest,
                        public ::testing::WithParamInterface<RegisterReplyCase> {};

TEST_P(RegisterReplies, AreCheckedBeforeTheyAreAcknowledged) {
    const RegisterReplyCase& c = GetParam();
    port().expect(readRegisterRequest(12), c.reply);
    // The start value 77 differs from every expected result, so a failed read that left the
    // variable untouched would be noticed: it has to store 0.
    std::uint32_t value = 77;
    EXPECT_EQ(camera->readRegister(12, value), c.result);
    EXPECT_EQ(value, c.value);
    // The whole output is compared, so a 0x06 after a bad reply would be caught as well as a
    // missing one after a good reply.
    Bytes written = readRegisterRequest(12);
    if (c.acknowledged)
        written.push_back(0x06);
    EXPECT_EQ(port().written(), written);
    if (*c.line) {
        EXPECT_TRUE(window.hasLine(c.line));
    }
}

// In the wide value 0xFF + 0xFF + 0x01 + 0x80 is 639, or 0x027F, sent as 0x7F, 0x02. Its top bit
// is set, so the logged number also shows that the value is treated as unsigned.
INSTANTIATE_TEST_SUITE_P(
    Replies, RegisterReplies,
    ::testing::Values(
        RegisterReplyCase{"good",
                          {0x03, 0x00, 0x04, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x2A, 0x00},
                          true,
                          42,
                          true,
                          "...word: 42"},
        RegisterReplyCase{"wideValue",
                          {0x03, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0x01, 0x80, 0x7F, 0x02},
                          true,
                          0x8001FFFF,
                          true,
                          "...word: 2147614719"},
        RegisterReplyCase{"wrongChecksum",
                          {0x03, 0x00, 0x04, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x2B, 0x00},
                          false,
                          0,
                          false,
                          "ERROR; checksum does not match!"},
        RegisterReplyCase{"wrongHeader",
                          {0x03, 0x00, 0x05, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x2A, 0x00},
                          false,
                          0,
                          false,
                          "ERROR; buffer == 0x03, 0x00, 0x05, 0x00"},
        RegisterReplyCase{"shortValue",
                          {0x03, 0x00, 0x04, 0x00, 0x2A},
                          false,
                          0,
                          false,
                          "...WARNING: only 1 of a 4-byte packet were read"},
        RegisterReplyCase{
            "noChecksum", {0x03, 0x00, 0x04, 0x00, 0x2A, 0x00, 0x00, 0x00}, false, 0, false, ""},
        RegisterReplyCase{"silence", {}, false, 0, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The value of a reply with a wrong sum is not the camera's: the caller sees 0 then.
TEST_F(QuillProtocolTest, TheSixteenBitReadStoresTheLowBitsOfAWholeReplyAndZeroOtherwise) {
    // Of 0x00030005 only the low half, 5, reaches the 16-bit variable; the high half does not make
    // the read fail.
    port().expect(readRegisterRequest(10), registerReply(0x00030005));
    port().expect({0x06});
    std::uint16_t count = 0;
    EXPECT_TRUE(camera->readRegister16(10, count));
    EXPECT_EQ(count, 5);
    Bytes badSum = registerReply(0x00010009);
    // Four header bytes and four value bytes come first, so index 8 is the low byte of the
    // checksum. The count still holds 5 from the first read and has to become 0.
    badSum[8] ^= 1;
    port().expect(readRegisterRequest(10), badSum);
    EXPECT_FALSE(camera->readRegister16(10, count));
    EXPECT_EQ(count, 0);
    expectScriptDone();
}

TEST_F(QuillProtocolTest, AnActionNeedsBothAnswers) {
    const Bytes action = hostPacket(0x43, {0x02, 0x07, 0x00});
    // The packet is accepted but the completion is missing, so the action counts as failed.
    port().expect(action, {0x06});
    EXPECT_FALSE(camera->sendAction(7));
    // The completion byte does not stand in for the acknowledgement: arriving first, it is
    // reported as a wrong reply.
    port().expect(action, {0x05});
    EXPECT_FALSE(camera->sendAction(7));
    EXPECT_TRUE(window.hasLine("...ERROR: camera replied with 0x05"));
    expectScriptDone();
}

TEST_F(QuillProtocolTest, AReadOfFiveThousandBytesInThreePackets) {
    // 5000 bytes are two full packets of 2048 and one of 904. Each of the three is acknowledged,
    // the last one included.
    const Bytes data = pattern(5000);
    scriptData(port(), readDataRequest(0x0E), data);
    Bytes buffer(5000);
    ASSERT_TRUE(camera->readData(0x0E, buffer.data(), 5000));
    EXPECT_EQ(buffer, data);
    // Each text is shown before its packet is added, so the counts are 0, 2048 and 4096.
    // readData() gives no closing text of its own.
    EXPECT_EQ(window.statusTexts(), (std::vector<std::string>{"Transfered 0 of 5000 bytes.",
                                                              "Transfered 2048 of 5000 bytes.",
                                                              "Transfered 4096 of 5000 bytes."}));
    Bytes written = readDataRequest(0x0E);
    written.insert(written.end(), {0x06, 0x06, 0x06});
    EXPECT_EQ(port().written(), written);
    EXPECT_TRUE(window.hasLine("...finished reading 5000 of 5000"));
    const auto progress = window.progressCalls();
    // One call for each packet and a final (0, 0), which comes after failed reads too.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress[2], (std::pair<unsigned long, unsigned long>(4096, 5000)));
    EXPECT_EQ(progress.back(), (std::pair<unsigned long, unsigned long>(0, 0)));
    expectScriptDone();
}

// A read that starts with a good packet of 100 bytes and breaks on the second one.
struct BrokenReadCase {
    const char* name;
    // The size the caller asks for. Less the first 100 bytes, it limits what the second packet may
    // hold.
    std::uint32_t size;
    // The camera's packets after the first good one of 100 bytes.
    Bytes second;
    // What the host answers the second packet with, if anything.
    Bytes answer;
    const char* line;
};

class BrokenReads : public QuillPortTest, public ::testing::WithParamInterface<BrokenReadCase> {};

TEST_P(BrokenReads, KeepOnlyAcceptedDataAndNeverWritePastTheBuffer) {
    const BrokenReadCase& c = GetParam();
    const Bytes first = pattern(100);
    // This packet is accepted and acknowledged in all cases, so exactly 100 bytes have to be in
    // the buffer at the end.
    port().expect(readDataRequest(0x0F), dataPacket(first));
    port().expect({0x06}, c.second);
    if (!c.answer.empty())
        port().expect(c.answer);
    // Guard bytes behind the caller's buffer show any write past it.
    Bytes buffer(c.size + 64, 0xCC);
    EXPECT_FALSE(camera->readData(0x0F, buffer.data(), c.size));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 100), first);
    // Everything after the first 100 bytes must be untouched, including the part inside the
    // requested size. A packet that fails its checks may therefore leave no bytes in the caller's
    // buffer.
    EXPECT_EQ(Bytes(buffer.begin() + 100, buffer.end()), Bytes(buffer.size() - 100, 0xCC));
    Bytes written = readDataRequest(0x0F);
    written.push_back(0x06);
    written.insert(written.end(), c.answer.begin(), c.answer.end());
    EXPECT_EQ(port().written(), written);
    EXPECT_TRUE(window.hasLine(c.line));
    // The final count covers accepted bytes only: the data of the broken packet is left out even
    // when all of it arrived.
    EXPECT_TRUE(window.hasLine("...finished reading 100 of " + std::to_string(c.size)));
    EXPECT_EQ(window.progressCalls().back(), (std::pair<unsigned long, unsigned long>(0, 0)));
    expectScriptDone();
}

// Works on its own copy and keeps the first count bytes. A packet with 100 data bytes is 106 long:
// 50 leaves the header and 46 data bytes, 104 leaves all the data but no checksum.
Bytes shortened(Bytes bytes, std::size_t count) {
    bytes.resize(count);
    return bytes;
}

// Builds a packet whose announced length can exceed what the host accepts. The callers pass two
// more carried bytes than announced, and these fill the place of the checksum, so the packet can
// be read off to its end.
Bytes announcing(unsigned length, std::size_t carried) {
    Bytes out{0x02, 0x00};
    const Bytes size = little16(length);
    out.insert(out.end(), size.begin(), size.end());
    const Bytes data = pattern(carried, 5);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The limit is the smaller of 2048 and what is still missing. Of 5000 bytes 4900 are missing, so
// 2048 applies; of 150 only 50 are missing, so 51 is too many. A packet that is cut off gets no
// answer, while one that arrived whole but is not acceptable gets 0x11.
INSTANTIATE_TEST_SUITE_P(
    Packets, BrokenReads,
    ::testing::Values(
        BrokenReadCase{"wrongChecksum",
                       300,
                       dataPacket(pattern(100, 1), 1),
                       {0x11},
                       "ERROR: checksum does not match (11710, 11711)"},
        BrokenReadCase{"cutOffInTheData",
                       300,
                       shortened(dataPacket(pattern(100, 1)), 50),
                       {},
                       "...WARNING: only 46 of a 100-byte packet were read"},
        BrokenReadCase{"cutOffBeforeTheChecksum",
                       300,
                       shortened(dataPacket(pattern(100, 1)), 104),
                       {},
                       "...WARNING: only 0 of a 2-byte packet were read"},
        // Read off whole and refused, so the camera ends the transfer and its
        // bytes are not taken for the next answer.
        BrokenReadCase{"moreThanThePacketArea",
                       5000,
                       announcing(2049, 2051),
                       {0x11},
                       "...ERROR: packet announces 2049 bytes where at most 2048 fit"},
        BrokenReadCase{"moreThanIsStillExpected",
                       150,
                       announcing(51, 53),
                       {0x11},
                       "...ERROR: packet announces 51 bytes where at most 50 fit"},
        BrokenReadCase{"theLargestLengthThereIs",
                       5000,
                       announcing(65535, 65537),
                       {0x11},
                       "...ERROR: packet announces 65535 bytes where at most 2048 fit"}),
    [](const auto& info) { return std::string(info.param.name); });

// A family camera answers the read of an empty picture with one empty last packet; an older
// one sends nothing at all. Either way nothing is left waiting for the next answer.
TEST_F(QuillProtocolTest, AnEmptyReadTakesTheCamerasEmptyPacketIfOneComes) {
    // Length and checksum are both 0. The packet is complete and valid, so it is acknowledged like
    // one with data.
    port().expect(readDataRequest(0x0E), Bytes{0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
    port().expect({0x06});
    unsigned char none = 0xCC;
    EXPECT_TRUE(camera->readData(0x0E, &none, 0));
    EXPECT_EQ(none, 0xCC);
    expectScriptDone();

    // Silence is accepted as well, and then no 0x06 is sent because there is no packet to
    // acknowledge.
    port().expect(readDataRequest(0x0E));
    EXPECT_TRUE(camera->readData(0x0E, &none, 0));
    expectScriptDone();

    // A packet with data is more than an empty picture holds.
    port().expect(readDataRequest(0x0E), dataPacket(pattern(3)));
    // The packet is well formed, but none of its 3 bytes are expected. It is refused, and the byte
    // behind the pointer stays 0xCC.
    port().expect({0x11});
    EXPECT_FALSE(camera->readData(0x0E, &none, 0));
    EXPECT_EQ(none, 0xCC);
    EXPECT_TRUE(window.hasLine("...ERROR: packet announces 3 bytes where at most 0 fit"));
    expectScriptDone();
}

TEST_F(QuillProtocolTest, EmptyPacketsDoNotKeepTheReadGoingForEver) {
    // The request brings the first empty packet and the loop supplies the others up to the limit.
    // Each is valid and gets its 0x06, the last one too, before the read gives up.
    port().expect(readDataRequest(0x0E), dataPacket({}));
    for (int i = 1; i < QuillCamera::maxEmptyPackets; ++i)
        port().expect({0x06}, dataPacket({}));
    port().expect({0x06});
    Bytes buffer(10);
    EXPECT_FALSE(camera->readData(0x0E, buffer.data(), 10));
    EXPECT_TRUE(window.hasLine("...ERROR: " + std::to_string(QuillCamera::maxEmptyPackets) +
                               " packets in a row carried no data; giving up"));
    expectScriptDone();
}

// The configured rate of 57600 has code 4, which is the value the speed writes in these tests
// carry.
class PowerUpTest : public QuillPortTest {
protected:
    PowerUpTest() { window.settings().baudRate = 57600; }
};

TEST_F(PowerUpTest, WakesTheCameraAndSwitchesToTheConfiguredSpeed) {
    // These bytes are waiting before the wake-up begins. They have to be discarded first, or they
    // would be taken for the camera's answer.
    port().feed({0x42, 0x43, 0x44});
    // The host wakes the camera with a single 0x00 and looks for 0x15 in what comes back. The
    // answer is read to its end, so both signature bytes are found and neither is left over for
    // the speed write.
    port().expect({0x00}, {0x15, 0x15});
    port().expect(writeRegister(17, 4, true), {0x06});
    ASSERT_TRUE(camera->powerUp());
    EXPECT_EQ(window.statusTexts(), (std::vector<std::string>{"Connecting to camera."}));
    EXPECT_TRUE(window.hasLine("sending \"power up\" command"));
    EXPECT_TRUE(window.hasLine("purging 3 characters in the input queue:"));
    EXPECT_EQ(window.countLines("found power up signature byte"), 2);
    EXPECT_TRUE(window.hasLine("power up procedure complete"));
    EXPECT_EQ(camera->portSpeed, 57600u);
    expectScriptDone();

    window.clearRecords();
    // Powering down sends code 0 at the current rate, and after the acknowledgement the port
    // returns to 19200.
    port().expect(writeRegister(17, 0, true), {0x06});
    ASSERT_TRUE(camera->powerDown());
    EXPECT_EQ(camera->portSpeed, 19200u);
    EXPECT_TRUE(window.hasLine("sending \"power down\" command"));
    // A successful power down ends the log with an empty line; a refused one does not.
    EXPECT_EQ(window.debugLines().back(), "");
    EXPECT_TRUE(window.statusTexts().empty());
    expectScriptDone();
}

TEST_F(PowerUpTest, TheAlternateStartupRestsTheCameraFirst) {
    window.settings().alternateStartup = 1;
    // The signature need not be the first byte of the answer.
    port().expect({0x00}, {0x00, 0x15});
    // With this setting the camera is sent to its rest speed before the configured one is chosen.
    // The extra 0x99 after the acknowledgement must be purged, or it would be read as the answer
    // to the next write.
    port().expect(writeRegister(17, 0, true), {0x06, 0x99});
    port().expect(writeRegister(17, 4, true), {0x06});
    ASSERT_TRUE(camera->powerUp());
    EXPECT_TRUE(window.hasLine("using alternate camera startup sequence"));
    EXPECT_TRUE(window.hasLine("purging 1 characters in the input queue:"));
    EXPECT_EQ(camera->portSpeed, 57600u);
    expectScriptDone();
}

// One way for the wake-up to fail: the answer to the 0x00 byte, and the answer to the speed write
// if the procedure gets that far.
struct FailedWakeUpCase {
    const char* name;
    Bytes answer;
    Bytes speedAnswer; // the answer to the speed write, when one is expected
    const char* line;
};

class FailedWakeUps : public PowerUpTest, public ::testing::WithParamInterface<FailedWakeUpCase> {};

TEST_P(FailedWakeUps, LeaveTheCameraAtRest) {
    const FailedWakeUpCase& c = GetParam();
    port().expect({0x00}, c.answer);
    // An empty speedAnswer means that the speed write must not be sent at all.
    if (!c.speedAnswer.empty())
        port().expect(writeRegister(17, 4, true), c.speedAnswer);
    EXPECT_FALSE(camera->powerUp());
    EXPECT_EQ(window.statusTexts(),
              (std::vector<std::string>{"Connecting to camera.", "Unable to connect to camera."}));
    EXPECT_TRUE(window.hasLine(c.line));
    EXPECT_FALSE(window.hasLine("power up procedure complete"));
    // No failure may leave the port at another rate, so a later attempt starts at 19200 again.
    EXPECT_EQ(camera->portSpeed, 19200u);
    expectScriptDone();
}

// In the last case each byte is a signature, yet the wake-up fails: one byte more than the limit
// shows that the camera is not falling silent, and the limit keeps the driver from reading on
// without end.
INSTANTIATE_TEST_SUITE_P(
    Answers, FailedWakeUps,
    ::testing::Values(
        FailedWakeUpCase{"silence", {}, {}, "...ERROR: power up signature byte not found"},
        FailedWakeUpCase{
            "noSignature", {0x00, 0x06}, {}, "...ERROR: power up signature byte not found"},
        FailedWakeUpCase{"speedRefused",
                         {0x15},
                         {0x11},
                         "...ERROR: power up procedure failed on BAUD RATE setting"},
        FailedWakeUpCase{"neverSilent",
                         Bytes(QuillCamera::maxWakeUpAnswerBytes + 1, 0x15),
                         {},
                         "...ERROR: camera sent 1024 bytes after the wake-up byte without "
                         "falling silent"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerUpTest, AFailedWakeUpByteWriteSendsNothingElse) {
    // When the wake-up byte itself cannot be written, the procedure stops there and does not go on
    // to the speed write.
    port().failWrites(5);
    EXPECT_FALSE(camera->powerUp());
    EXPECT_EQ(window.statusTexts().back(), "Unable to connect to camera.");
    EXPECT_TRUE(port().written().empty());
}

TEST_F(QuillProtocolTest, ARefusedRestKeepsThePortSpeed) {
    port().expect(writeRegister(17, 0, true));
    // The qualified call runs the base class version, which changes the port's rate without
    // sending the camera a speed packet. The script therefore holds only the write of the power
    // down.
    ASSERT_TRUE(camera->Camera::setSpeed(38400));
    window.clearRecords();
    EXPECT_FALSE(camera->powerDown());
    // The camera did not confirm the rest speed, so the port stays at the rate both sides last
    // used.
    EXPECT_EQ(camera->portSpeed, 38400u);
    EXPECT_NE(window.debugLines().back(), "");
    expectScriptDone();
}

// After a rest the camera left unanswered, it may rest or still work at the configured speed,
// or still be busy: the wake-up tries either speed in turn, for a while, and finds it.
struct UnsureWakeUpCase {
    const char* name;
    unsigned silentWakeUps; // before the one the camera answers
    bool answers;
};

class UnsureWakeUps : public PowerUpTest, public ::testing::WithParamInterface<UnsureWakeUpCase> {
protected:
    UnsureWakeUps() { window.settings().timeout = 1; }
};

TEST_P(UnsureWakeUps, TryEitherSpeedUntilTheCameraAnswers) {
    const UnsureWakeUpCase& c = GetParam();
    ASSERT_TRUE(camera->Camera::setSpeed(57600));
    port().expect(writeRegister(17, 0, true));
    ASSERT_FALSE(camera->powerDown());
    const std::size_t ratesBefore = port().rateSets.size();
    window.clearRecords();

    const unsigned retries = QuillCamera::unsureWakeUpMs / 1000;
    for (unsigned i = 0; i < c.silentWakeUps; ++i)
        port().expect({0x00});
    std::vector<std::uint32_t> rates;
    for (unsigned i = 1; i <= c.silentWakeUps; ++i)
        rates.push_back(i % 2 ? 19200 : 57600);
    if (c.answers) {
        port().expect({0x00}, {0x15});
        port().expect(writeRegister(17, 4, true), {0x06});
        rates.push_back(57600);
    } else {
        ASSERT_EQ(c.silentWakeUps, retries + 1);
        rates.pop_back();
    }
    EXPECT_EQ(camera->powerUp(), c.answers);
    EXPECT_EQ(
        std::vector<std::uint32_t>(port().rateSets.begin() + ratesBefore, port().rateSets.end()),
        rates);
    EXPECT_EQ(window.statusTexts().back(),
              c.answers ? "Connecting to camera." : "Unable to connect to camera.");
    EXPECT_EQ(window.countLinesStartingWith("...the camera's speed is not known; waking it at "),
              static_cast<int>(std::min(c.silentWakeUps, retries)));
    expectScriptDone();
    if (!c.answers)
        return;

    // Known again after a rest that went through: a silent camera costs one wake-up.
    port().expect(writeRegister(17, 0, true), {0x06});
    ASSERT_TRUE(camera->powerDown());
    port().expect({0x00});
    EXPECT_FALSE(camera->powerUp());
    expectScriptDone();
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, UnsureWakeUps,
    ::testing::Values(UnsureWakeUpCase{"atTheFastSpeed", 0, true},
                      UnsureWakeUpCase{"atRest", 1, true},
                      UnsureWakeUpCase{"stillErasing", 4, true},
                      UnsureWakeUpCase{"gone", QuillCamera::unsureWakeUpMs / 1000 + 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
