// The serial layer against an in-memory port: exact bytes, device controls and log texts.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "ConnectionSettings.h"
#include "FakeMainWindow.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "PortDouble.h"
#include "TestCameras.h"

namespace {

using Bytes = PortDouble::Bytes;

// Runs a test camera against an in-memory port, so that the bytes sent, the device controls issued
// and the lines logged can be compared exactly. The fixture points the settings at COM3, installs
// a port double under that name and builds the camera on the fake window. A test scripts the
// double through port(), drives the camera, then reads back what the double and the window
// recorded. Settings have to be in place before openPort(), which turns them into control bytes.
// Two parameterised suites repeat the open for different control settings and for a failure at
// different setup steps.
class SerialPortTest : public ::testing::Test {
protected:
    // The double is installed while the members are being built, and the camera is made last, in
    // the body, once the settings name the same port. With another number, openPort() would not
    // find the double.
    SerialPortTest() : installed("COM3") {
        window.settings().comPort = 3;
        camera = std::make_unique<TestKodakCamera>(&window);
    }

    // The camera object leaves its port alone when it goes; the test must not.
    ~SerialPortTest() override {
        // A test may have closed the port or failed to open it. Closing again would then return
        // false and log an error, so the flag decides.
        if (camera->connected)
            camera->closePort();
    }

    // This is the double behind COM3. A test that selects another device has to look at its own
    // double instead.
    PortDouble& port() { return installed.port(); }

    // Clearing the window afterwards leaves just the lines that the test itself causes. The double
    // keeps its records, so rateSets still begins with the 9600 set here. A failed ASSERT returns
    // from this helper, not from the calling test.
    void open() {
        ASSERT_TRUE(camera->openPort(9600));
        window.clearRecords();
    }

    void addRecords(int count) {
        // Numbers start at 1, so a count of 3 gives records 1, 2 and 3.
        for (int i = 0; i < count; ++i)
            window.container().addObject(new ImageRecord(static_cast<std::uint32_t>(i + 1), 10));
    }

    // Members go in reverse order: the camera first, then the installed port, then the window. The
    // camera was given a pointer to the window, so the window has to be declared before it.
    FakeMainWindow window;
    InstalledPort installed;
    std::unique_ptr<TestKodakCamera> camera;
};

TEST_F(SerialPortTest, OpenSetsUpThePortWithTheDefaultSettings) {
    // This calls openPort() directly because open() would clear the log lines that are compared
    // further down.
    ASSERT_TRUE(camera->openPort(9600));
    EXPECT_TRUE(camera->connected);
    EXPECT_EQ(camera->portSpeed, 9600u);
    // The whole control block goes to the device in a single call, not field by field.
    ASSERT_EQ(port().dcbSets.size(), 1u);
    const Bytes& dcb = port().dcbSets[0];
    ASSERT_EQ(dcb.size(), 11u);
    // 300 hundredths for both time-outs, DTR and RTS enabled, no extended buffering.
    EXPECT_EQ(dcb, (Bytes{0x2C, 0x01, 0x2C, 0x01, 0x01, 0x60, 0x02, 0x00, 0x00, 0x11, 0x13}));
    ASSERT_EQ(port().lineControls.size(), 1u);
    // These three bytes are the 8/none/1 line setting named in the log: 8 data bits, parity code 0
    // for none and stop code 0 for one stop bit.
    EXPECT_EQ(port().lineControls[0], (Bytes{8, 0, 0}));
    EXPECT_EQ(port().rateSets, (std::vector<std::uint32_t>{9600}));
    const auto status = window.statusTexts();
    ASSERT_FALSE(status.empty());
    // The opening message has to be the first status text. Building the camera logs to the debug
    // window and leaves no status text before it.
    EXPECT_EQ(status.front(), "Opening communication port \"COM3\".");
    // Presence is tested here, not order. The failing text is added to the message because the
    // loop would otherwise not tell which line was absent.
    for (const char* line :
         {"...camera connection object type: Test Kodak", "...-> fbCtlHndShake == 0b00000001",
          "...-> fbFlowReplace == 0b01000000", "...-> fbTimeout == 0b00000010",
          "...no extended buffering detected...", "...extended buffering is on auto-detect...",
          "...disabling extended buffering...", "...enable read/write timeout at 3 seconds...",
          "...setting serial line control to 8/none/1...", "...setting serial port speed to 9600",
          "...port baud rate has been set", "...time between commands is 0 seconds",
          "...current rate setting for this COM port == 9600",
          "...maximum rate supported by this COM port == 230400",
          "serial port opened for connection"})
        EXPECT_TRUE(window.hasLine(line)) << line;
}

// One row holds the settings that go in, the time-out byte the device reports beforehand, and the
// control bytes expected to come out. The warning is null where no particular line is required.
struct ControlCase {
    const char* name;
    std::uint16_t dtr, rts, extendedBuffer, timeout;
    bool flags;
    // The device's own answer matters in automatic mode (0): a queried 0x12 leads to 0xD2 being
    // written, while a queried 0x02 stays 0x02.
    unsigned char queriedTimeout;
    unsigned char handshake, flow, timeoutByte;
    // The setting is in seconds and the device counts hundredths, so 20 seconds is expected as
    // 2000.
    unsigned hundredths;
    const char* warning;
};

// Combining the fixture with the parameter interface gives each row a newly built window, port and
// camera.
class ControlBytes : public SerialPortTest, public ::testing::WithParamInterface<ControlCase> {};

// The DTR mode fills the low two bits of the handshake byte, and the four input flags add 0x78, so
// mode 2 with all flags gives 0x7A. The RTS mode fills the top two bits of the flow byte: mode 3
// gives 0xC0, which with 0x20 and the two flow control bits 0x03 makes 0xE3. An illegal DTR or RTS
// mode is written as mode 1, and an illegal buffer mode as disabled.
TEST_P(ControlBytes, AreWrittenWhole) {
    const ControlCase& c = GetParam();
    ConnectionSettings& s = window.settings();
    s.controlModeDTR = c.dtr;
    s.controlModeRTS = c.rts;
    s.extendedBuffer = c.extendedBuffer;
    s.timeout = c.timeout;
    s.enableCTS = s.enableDSR = s.enableDCD = s.inputDSR = c.flags;
    s.transmitFlowControl = s.receiveFlowControl = c.flags;
    // This has to be set before the open, which queries the block and builds its own from the
    // answer.
    port().queriedDcb[6] = c.queriedTimeout;
    ASSERT_TRUE(camera->openPort(9600));
    ASSERT_EQ(port().dcbSets.size(), 1u);
    const Bytes& dcb = port().dcbSets[0];
    EXPECT_EQ(dcb[4], c.handshake);
    EXPECT_EQ(dcb[5], c.flow);
    EXPECT_EQ(dcb[6], c.timeoutByte);
    // Both time-outs are stored low byte first: 0x2C, 0x01 is 0x2C + 0x01 * 256 = 300. The shift
    // binds tighter than the OR, so no parentheses are needed.
    EXPECT_EQ(dcb[0] | dcb[1] << 8, static_cast<int>(c.hundredths));
    EXPECT_EQ(dcb[2] | dcb[3] << 8, static_cast<int>(c.hundredths));
    // The replacement and flow characters stay as queried.
    EXPECT_EQ(Bytes(dcb.begin() + 7, dcb.end()), (Bytes{0x00, 0x00, 0x11, 0x13}));
    if (c.warning) {
        EXPECT_TRUE(window.hasLine(c.warning)) << c.warning;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ControlBytes,
    ::testing::Values(
        ControlCase{"defaults", 1, 1, 0, 3, false, 0x02, 0x01, 0x60, 0x02, 300, nullptr},
        ControlCase{"allFlags", 2, 3, 0, 3, true, 0x02, 0x7A, 0xE3, 0x02, 300, nullptr},
        ControlCase{"disabled", 0, 0, 2, 20, false, 0x12, 0x00, 0x20, 0x02, 2000,
                    "...extended buffering is forced disabled..."},
        ControlCase{"rtsHandshake", 1, 2, 0, 3, false, 0x02, 0x01, 0xA0, 0x02, 300, nullptr},
        ControlCase{"detected", 1, 1, 0, 3, false, 0x12, 0x01, 0x60, 0xD2, 300,
                    "...extended buffering detected..."},
        ControlCase{"forced", 1, 1, 1, 3, false, 0x02, 0x01, 0x60, 0xD2, 300,
                    "...extended buffering is forced enabled..."},
        ControlCase{"illegalDtr", 7, 1, 0, 3, false, 0x02, 0x01, 0x60, 0x02, 300,
                    "WARNING: illegal value in ConnectionSettings.controlModeDTR"},
        ControlCase{"illegalRts", 1, 9, 0, 3, false, 0x02, 0x01, 0x60, 0x02, 300,
                    "WARNING: illegal value in ConnectionSettings.controlModeRTS"},
        ControlCase{"illegalBuffer", 1, 1, 5, 3, false, 0x1A, 0x01, 0x60, 0x02, 300,
                    "WARNING: illegal value specified for extended buffering"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialPortTest, SpeedsOutsideTheSixBecome9600) {
    open();
    // The qualified name runs Camera's own setSpeed even if a derived class has one. An
    // unsupported rate is not a failure: it is replaced by 9600 and the call returns true.
    EXPECT_TRUE(camera->Camera::setSpeed(14400));
    EXPECT_TRUE(window.hasLine("...ignoring invalid baud rate of 14400"));
    EXPECT_EQ(camera->portSpeed, 9600u);
    EXPECT_TRUE(camera->Camera::setSpeed(230400));
    EXPECT_EQ(camera->portSpeed, 230400u);
    // The first 9600 comes from open(), the second stands in for the refused 14400, and the last
    // is the accepted rate.
    EXPECT_EQ(port().rateSets, (std::vector<std::uint32_t>{9600, 9600, 230400}));
}

TEST_F(SerialPortTest, AFailedSpeedKeepsThePortSpeed) {
    open();
    // 0x43 is the control that sets the rate. The code 87 has to reach the log unchanged, and
    // portSpeed may change only after the device accepts the new rate.
    port().failIoctl(0x43, 87);
    EXPECT_FALSE(camera->Camera::setSpeed(19200));
    EXPECT_EQ(camera->portSpeed, 9600u);
    EXPECT_TRUE(window.hasLine("...ERROR: DosDevIOCtl(ASYNC_EXTSETBAUDRATE) returned rc==87"));
}

// Names one device control that fails during the open and the code that openPort() should report
// for it.
struct SetupFailure {
    const char* name;
    ULONG function;
    // The speed row expects 1 although the device returns 31, because setSpeed() reports failure
    // as a plain false and the device code does not get through it. The other rows expect the 31
    // itself.
    const char* code;
};

class SetupFailures : public SerialPortTest, public ::testing::WithParamInterface<SetupFailure> {};

// Whichever setup step fails, openPort() has to give the port back and leave connected false. A
// handle left open would show in the second openPort().
TEST_P(SetupFailures, CloseThePortAgain) {
    port().failIoctl(GetParam().function, 31);
    addRecords(2);
    EXPECT_FALSE(camera->openPort(9600));
    EXPECT_FALSE(camera->connected);
    EXPECT_TRUE(window.hasLine("Error setting up the serial port COM3."));
    EXPECT_TRUE(window.hasLine(std::string("...ERROR: rc==") + GetParam().code));
    // The port was closed again: it can be opened afresh at once.
    port().failIoctl(GetParam().function, 0);
    // Setting the code to 0 has removed the injected failure, so this open runs through all the
    // steps.
    EXPECT_TRUE(camera->openPort(9600));
}

INSTANTIATE_TEST_SUITE_P(Controls, SetupFailures,
                         ::testing::Values(SetupFailure{"queryDcb", 0x73, "31"},
                                           SetupFailure{"setDcb", 0x53, "31"},
                                           SetupFailure{"lineControl", 0x42, "31"},
                                           SetupFailure{"speed", 0x43, "1"},
                                           SetupFailure{"rateQuery", 0x63, "31"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialPortTest, AMissingDeviceFailsAtTheOpenAndTheCloseStillEmptiesTheList) {
    // Only COM3 has a double, so COM7 cannot be opened.
    window.settings().comPort = 7;
    addRecords(3);
    EXPECT_FALSE(camera->openPort(9600));
    EXPECT_TRUE(window.hasLine("Error setting up the serial port COM7."));
    // Exactly one error line, together with no attempt to get the control block, shows that the
    // setup stops at the open itself.
    EXPECT_EQ(window.countLinesStartingWith("...ERROR: rc=="), 1);
    EXPECT_FALSE(window.hasLine("...getting DCBINFO..."));
    EXPECT_FALSE(camera->connected);

    window.clearRecords();
    // Closing without a connection reports failure with code 1, yet the three records still have
    // to go. The list is emptied regardless of the port's state.
    EXPECT_FALSE(camera->closePort());
    EXPECT_TRUE(window.hasLine("Closing communication port."));
    EXPECT_TRUE(window.hasLine("...ERROR: not connected!"));
    EXPECT_TRUE(window.hasLine("Error closing serial port"));
    EXPECT_TRUE(window.hasLine("...ERROR: rc==1"));
    EXPECT_EQ(window.container().objectCount(), 0ul);
    EXPECT_FALSE(camera->connected);
}

TEST_F(SerialPortTest, OpeningWhileConnectedKeepsTheConnection) {
    open();
    // The refusal is reported like a failed setup, with code 1, but must not run the cleanup of
    // one. Otherwise the working connection would be lost.
    EXPECT_FALSE(camera->openPort(9600));
    EXPECT_TRUE(window.hasLine("...ERROR: already connected!"));
    EXPECT_TRUE(window.hasLine("Error setting up the serial port COM3."));
    EXPECT_TRUE(window.hasLine("...ERROR: rc==1"));
    EXPECT_TRUE(camera->connected);
    // Still the same open port.
    port().expect({0x55}, {});
    // The temporary byte buffer lives until the end of the full expression, so its data pointer
    // holds for the whole call.
    EXPECT_TRUE(camera->writeBytes(Bytes{0x55}.data(), 1));
}

TEST_F(SerialPortTest, OpeningReleasesALatchedPurge) {
    // A purge request left from before the open must not carry over into the new connection, so
    // openPort() resets the flag.
    camera->purgeRequests = true;
    open();
    EXPECT_FALSE(camera->purgeRequests);
}

TEST_F(SerialPortTest, CloseClearsTheFlagsAndEmptiesTheList) {
    open();
    addRecords(4);
    camera->purgeRequests = true;
    // Unlike a close without a connection, this one returns true and logs no error. Both flags and
    // the list are reset in the same call.
    EXPECT_TRUE(camera->closePort());
    EXPECT_FALSE(camera->connected);
    EXPECT_FALSE(camera->purgeRequests);
    EXPECT_EQ(window.container().objectCount(), 0ul);
    EXPECT_FALSE(window.hasLine("Error closing serial port"));
    // The handle is gone: nothing reaches the device any more.
    EXPECT_FALSE(camera->writeBytes(Bytes{0x01}.data(), 1));
    // The double's record shows that the write was refused before the device, not merely reported
    // as failed.
    EXPECT_TRUE(port().written().empty());
}

// A nonzero advancedComPort selects the typed name as it stands. Zero selects "COM" followed by
// the number, so 3 gives COM3.
TEST_F(SerialPortTest, PortNameRule) {
    window.settings().advancedComPort = 1;
    window.settings().advancedComPortName = "\\dev\\com1";
    EXPECT_EQ(camera->portName(), "\\dev\\com1");
    window.settings().advancedComPort = 0;
    window.settings().comPort = 3;
    EXPECT_EQ(camera->portName(), "COM3");
    // Outside 1 to 9 the number still goes in unchanged.
    window.settings().comPort = 12;
    EXPECT_EQ(camera->portName(), "COM12");
}

TEST_F(SerialPortTest, TheTypedDeviceNameIsOpenedAsItStands) {
    // The double is registered with forward slashes while the setting uses backslashes. The log
    // keeps the typed form, and the open still has to reach this double.
    InstalledPort typed("/dev/com1");
    window.settings().advancedComPort = 1;
    window.settings().advancedComPortName = "\\dev\\com1";
    EXPECT_TRUE(camera->openPort(9600));
    EXPECT_TRUE(window.hasLine("Opening communication port \"\\dev\\com1\"."));
    EXPECT_EQ(typed.port().dcbSets.size(), 1u);
    // The fixture's COM3 double sees nothing, so the number in comPort plays no part once a typed
    // name is selected.
    EXPECT_TRUE(port().dcbSets.empty());
}

TEST_F(SerialPortTest, WritesAreDumpedOnlyWhileTheDebugWindowIsOpen) {
    open();
    port().expect({0x1B, 0x43, 0x02});
    EXPECT_TRUE(camera->writeBytes(Bytes{0x1B, 0x43, 0x02}.data(), 3));
    // The count comes first, then the bytes in hexadecimal after "<<". Reads use ">>" instead.
    EXPECT_EQ(window.debugLines(),
              (std::vector<std::string>{"...writing 3 bytes", "<< 0x1B 0x43 0x02"}));
    window.clearRecords();
    // Closing the debug window silences the dump but not the transfer: the byte is still written
    // and the call returns true.
    window.setDebugWindowOpen(false);
    port().expect({0x01});
    EXPECT_TRUE(camera->writeBytes(Bytes{0x01}.data(), 1));
    EXPECT_TRUE(window.debugLines().empty());
}

TEST_F(SerialPortTest, IncompleteAndFailedWrites) {
    open();
    // The device takes 2 of the 4 bytes without an error code. That counts as failure, since
    // success needs the full length.
    port().limitWrites(2);
    EXPECT_FALSE(camera->writeBytes(Bytes{1, 2, 3, 4}.data(), 4));
    EXPECT_TRUE(window.hasLine("...ERROR: only 2 of 4-byte packet were written"));
    // A device error gives two lines, the return code and then the count, which is 0 here because
    // nothing was taken.
    port().failWrites(5);
    EXPECT_FALSE(camera->writeBytes(Bytes{1}.data(), 1));
    EXPECT_TRUE(window.hasLine("...WARNING: DosWrite() returned rc==5"));
    EXPECT_TRUE(window.hasLine("...ERROR: only 0 of 1-byte packet were written"));
}

TEST_F(SerialPortTest, ShortReads) {
    open();
    port().feed({0xAB});
    unsigned char buffer[4] = {};
    // One byte waits and four are wanted. The call returns false, but the byte that did arrive
    // stays in the buffer and is logged, so a caller can still look at it.
    EXPECT_FALSE(camera->readBytes(buffer, 4));
    EXPECT_EQ(window.debugLines(),
              (std::vector<std::string>{"...reading 4 bytes", ">> 0xAB",
                                        "...WARNING: only 1 of a 4-byte packet were read",
                                        "...byte read was 0xAB"}));
    EXPECT_EQ(buffer[0], 0xAB);
    window.clearRecords();
    // The queue is now empty. The dump line is a bare ">>", and no line about a received byte
    // follows.
    EXPECT_FALSE(camera->readBytes(buffer, 1));
    EXPECT_EQ(window.debugLines(),
              (std::vector<std::string>{"...reading 1 bytes", ">>",
                                        "...WARNING: only 0 of a 1-byte packet were read"}));
    window.clearRecords();
    // A device error adds its code to the log and is then treated as a read of 0 bytes.
    port().failReads(31);
    EXPECT_FALSE(camera->readBytes(buffer, 2));
    EXPECT_TRUE(window.hasLine("...WARNING: DosRead() returned rc==31"));
    EXPECT_TRUE(window.hasLine("...WARNING: only 0 of a 2-byte packet were read"));
}

TEST_F(SerialPortTest, ReadsAreNotDumpedWhileTheDebugWindowIsClosed) {
    open();
    window.setDebugWindowOpen(false);
    port().feed({1, 2, 3});
    unsigned char buffer[3];
    EXPECT_TRUE(camera->readBytes(buffer, 3));
    EXPECT_TRUE(window.debugLines().empty());
}

TEST_F(SerialPortTest, WaitForResponse) {
    open();
    // The preset 0x77 shows that the 0 found afterwards was stored by the call and not simply left
    // over.
    unsigned char received = 0x77;
    EXPECT_FALSE(camera->waitForResponse(0xD1, &received));
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(window.hasLine("wait for a 0xD1 response from the camera..."));

    // A wrong reply also fails, but the received byte is handed back, so a caller can tell it from
    // silence, which gives 0.
    port().feed({0xE2});
    EXPECT_FALSE(camera->waitForResponse(0xD2, &received));
    EXPECT_EQ(received, 0xE2);
    EXPECT_TRUE(window.hasLine("...ERROR: camera replied with 0xE2"));

    port().feed({0xD2});
    // The pointer for the received byte may be left out when just the match matters.
    EXPECT_TRUE(camera->waitForResponse(0xD2));
}

TEST_F(SerialPortTest, OneByteCommandsAndResponses) {
    open();
    // The two expected writes are queued in the order of the calls below. An unexpected byte or
    // order would show up in problems().
    port().expect({0xE3});
    port().expect({0x05});
    EXPECT_TRUE(camera->sendResponse(0xE3));
    EXPECT_TRUE(camera->sendCommandByte(0x05));
    EXPECT_TRUE(window.hasLine("send a 0xE3 response to the camera..."));
    EXPECT_TRUE(window.hasLine("send a 1-byte command (0x05) to the camera..."));
    EXPECT_TRUE(port().problems().empty());
}

TEST_F(SerialPortTest, PurgeReadsEachWaitingByteAlone) {
    open();
    // An empty queue is a success and is logged as such.
    EXPECT_TRUE(camera->purgeInput());
    EXPECT_TRUE(window.hasLine("no characters to purge from the input queue"));
    window.clearRecords();
    port().feed({1, 2, 3, 4, 5});
    EXPECT_TRUE(camera->purgeInput());
    EXPECT_TRUE(window.hasLine("purging 5 characters in the input queue:"));
    // Five waiting bytes take five one-byte reads, and the read after them finds the queue empty.
    EXPECT_EQ(window.countLines("...reading 1 bytes"), 5);
    unsigned char byte;
    EXPECT_FALSE(camera->readBytes(&byte, 1));
}

TEST_F(SerialPortTest, PurgeStopsAtTheFirstFailedRead) {
    open();
    port().feed({1, 2, 3, 4, 5});
    port().failReads(31);
    // The purge gives up after one failed read instead of trying all five, yet still returns true.
    // A caller cannot learn from the result that bytes remain.
    EXPECT_TRUE(camera->purgeInput());
    EXPECT_EQ(window.countLines("...reading 1 bytes"), 1);
}

TEST_F(SerialPortTest, PurgeWithoutAQueueCount) {
    open();
    // 0x68 asks for the number of waiting characters. Without that number the purge logs an error
    // but again returns true.
    port().failIoctl(0x68, 1);
    EXPECT_TRUE(camera->purgeInput());
    EXPECT_TRUE(
        window.hasLine("...ERROR: could not get the number of characters in the input queue"));
}

TEST_F(SerialPortTest, LogRoutesByTheDebugWindow) {
    // Building the camera has already logged a debug line, which would spoil the exact
    // comparisons.
    window.clearRecords();
    window.setDebugWindowOpen(false);
    // The first argument is the status text and the second the debug text. With the debug window
    // closed, the debug text is dropped, while a status text still gets through.
    camera->log(std::nullopt, std::string("only debug"));
    EXPECT_TRUE(window.debugLines().empty());
    camera->log(std::string("status"), std::string("detail"));
    EXPECT_EQ(window.statusTexts(), (std::vector<std::string>{"status"}));
    window.setDebugWindowOpen(true);
    camera->log(std::nullopt, std::string("only debug"));
    // Without a debug text, the status text goes to the debug window as well. The lines dropped
    // while it was closed do not come back.
    camera->log(std::string("second"));
    EXPECT_EQ(window.debugLines(), (std::vector<std::string>{"only debug", "second"}));
}

TEST_F(SerialPortTest, ConstructionLogsTheConfiguredTypeName) {
    window.clearRecords();
    // The type is taken from the settings during construction, so it has to be set first. The
    // logged name follows this setting, not the class of the object.
    window.settings().cameraType = sanyoVPCDSC;
    {
        TestKodakCamera other(&window);
        EXPECT_EQ(other.cameraType, sanyoVPCDSC);
        EXPECT_FALSE(other.connected);
        EXPECT_FALSE(other.cardOpen);
    }
    // The inner block has ended, so the destructor's line is already present and both lines can be
    // compared together.
    EXPECT_EQ(window.debugLines(),
              (std::vector<std::string>{"-> starting Camera::Camera with \"Sanyo VPC/DSC\"",
                                        "-> destructing camera object window"}));
}

TEST(CameraByteOrder, ReversesBytes) {
    // 12 34 56 78 as received, read into a host word.
    const unsigned char wire32[4] = {0x12, 0x34, 0x56, 0x78};
    std::uint32_t value32;
    // Copying the bytes gives the word as a little-endian host sees it, 0x78563412, and the
    // reversal turns that into 0x12345678.
    std::memcpy(&value32, wire32, 4);
    EXPECT_EQ(Camera::fromBigEndian32(value32), 0x12345678u);
    const unsigned char wire16[2] = {0x00, 0x05};
    std::uint16_t value16;
    std::memcpy(&value16, wire16, 2);
    EXPECT_EQ(Camera::fromBigEndian16(value16), 5u);
    // This value reads the same reversed. It also shows that a set top bit does not turn the
    // result negative.
    EXPECT_EQ(Camera::fromBigEndian16(0xFFFF), 0xFFFFu);
}

TEST_F(SerialPortTest, SetFileDateStampsTheRecordsDateInTwoSecondSteps) {
    // The process id keeps runs that share the temporary directory apart.
    const auto dir =
        std::filesystem::temp_directory_path() / ("zotra-date-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "IMG.JPG").string();
    // The temporary stream is closed at the end of the statement. A later flush would overwrite
    // the date that is about to be set.
    std::ofstream(path) << "x";
    // 31 December 1998, 23:59:59: FAT date 18<<9 | 12<<5 | 31, time 23<<11 | 59<<5 | 29.
    ImageRecord record("\\", "IMG.JPG", 1, (18 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29,
                       false, true);
    // The odd second 59 has to come out as 58, because FAT time counts in units of two seconds: 29
    // * 2 = 58.
    record.second = 59;
    EXPECT_TRUE(camera->setFileDate(path, &record));
    // The struct keyword is needed because stat is also the name of a function.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    std::tm local{};
    // The stamp is compared as local time, so the expected hour holds in any time zone.
    localtime_r(&info.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 1998);
    EXPECT_EQ(local.tm_mon + 1, 12);
    EXPECT_EQ(local.tm_mday, 31);
    EXPECT_EQ(local.tm_hour, 23);
    EXPECT_EQ(local.tm_min, 59);
    EXPECT_EQ(local.tm_sec, 58);
    // The access time has to be set along with the modification time.
    localtime_r(&info.st_atime, &local);
    EXPECT_EQ(local.tm_sec, 58);
    EXPECT_EQ(local.tm_mday, 31);

    const auto missing = (dir / "NONE.JPG").string();
    // A file that is not there counts as success and must not be created by the attempt.
    EXPECT_TRUE(camera->setFileDate(missing, &record));
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::remove_all(dir);
}

} // namespace
