// The serial layer and the Kodak protocol against the simulator on a pseudo-terminal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CamsimProcess.h"
#include "ConnectionSettings.h"
#include "FakeMainWindow.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "TestCameras.h"

namespace {

// Runs the camera driver against a simulated DC210 and checks both what it returns and what it
// logs. start() launches the simulator and enters its pty as the port in the window's settings; a
// test then opens the port, exchanges data and closes. The window is the shared state: it holds
// the settings, the log lines and the image records. start() has to run first, because it creates
// the camera.
class KodakPtyTest : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& faults = {}) {
        std::vector<std::string> arguments{"--model", "dc210"};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        camsim = std::make_unique<CamsimProcess>(arguments);
        window.settings().advancedComPort = 1;
        window.settings().advancedComPortName = camsim->slavePath();
        window.settings().timeout = 2;
        camera = std::make_unique<TestKodakCamera>(&window);
    }

    void addRecord() { window.container().addObject(new ImageRecord(1u, 100u)); }

    // The first card image's name, read the way the DC210 driver reads the directory.
    std::string firstImageName() {
        unsigned char info[256];
        EXPECT_TRUE(camera->sendCommand(0x7F));
        // 258 is the packet size: 256 data bytes between a control byte and a checksum.
        EXPECT_TRUE(camera->readData(info, 256, 258));
        const unsigned count = info[56] << 8 | info[57];
        EXPECT_GT(count, 0u);
        // A two-byte count, then 20 bytes per picture: four pictures take 82 bytes.
        std::vector<unsigned char> directory(2 + 20 * count);
        EXPECT_TRUE(camera->sendCommand(0x4A));
        EXPECT_TRUE(
            camera->readData(directory.data(), static_cast<std::uint32_t>(directory.size()), 258));
        std::string base(reinterpret_cast<const char*>(&directory[2]), 8);
        std::string extension(reinterpret_cast<const char*>(&directory[10]), 3);
        // Short names are padded with blanks to eight characters, so "A       " and "JPG" must
        // become "A.JPG".
        base.erase(base.find_last_not_of(' ') + 1);
        return base + "." + extension;
    }

    // Declared before the camera, which is given its address, so that it is destroyed after it.
    FakeMainWindow window;
    std::unique_ptr<CamsimProcess> camsim;
    std::unique_ptr<TestKodakCamera> camera;
};

TEST_F(KodakPtyTest, OpenSwitchSpeedReadWithABadPacketAndClose) {
    start({"--bad-checksum-every", "7"});
    addRecord();
    ASSERT_TRUE(camera->openPort(9600)) << window.debugLines().back();
    EXPECT_TRUE(camera->connected);
    // Opening keeps the record; the close at the end of the test empties the container.
    EXPECT_EQ(window.container().objectCount(), 1ul);

    ASSERT_TRUE(camera->setSpeed(115200));
    EXPECT_EQ(camera->portSpeed, 115200u);

    const std::string name = firstImageName();
    unsigned char payload[58];
    ASSERT_TRUE(KodakCamera::makePathPayload("\\PCCARD\\DCIMAGES\\" + name, payload));
    // Earlier reads may have logged bad packets too; clearing here makes the counts below cover
    // the thumbnail alone.
    window.clearRecords();
    ASSERT_TRUE(camera->sendCommand(0x93, 0, 0, 0, 1));
    ASSERT_TRUE(camera->writePacket(payload, 58));
    std::vector<unsigned char> thumbnail(20736);
    ASSERT_TRUE(camera->readData(thumbnail.data(), 20736, 1026));
    EXPECT_GE(window.countLines("...packet failed checksum; requesting again..."), 1);
    // 20736 bytes at 1024 per packet make 21 packets, and each rejected one logs one more transfer
    // line.
    EXPECT_EQ(window.countLinesStartingWith("Transfered "),
              21 + window.countLines("...packet failed checksum; requesting again..."));

    ASSERT_TRUE(camera->setSpeed(9600));
    EXPECT_TRUE(camera->closePort());
    EXPECT_FALSE(camera->connected);
    EXPECT_EQ(window.container().objectCount(), 0ul);
}

TEST_F(KodakPtyTest, FailedOpensLeaveTheCameraDisconnected) {
    // The port name is changed after the camera was built, so openPort() has to read the setting
    // when it is called.
    start();
    // A device that does not exist.
    window.settings().advancedComPortName = camsim->slavePath() + "-missing";
    addRecord();
    EXPECT_FALSE(camera->openPort(9600));
    EXPECT_FALSE(camera->connected);
    EXPECT_FALSE(camera->closePort());
    EXPECT_FALSE(camera->connected);
    EXPECT_EQ(window.container().objectCount(), 0ul);

    // The device held by another camera object: opened exclusively.
    window.settings().advancedComPortName = camsim->slavePath();
    ASSERT_TRUE(camera->openPort(9600));
    // Shares the window with the first camera, so its failed open and close act on the same
    // records and log.
    TestKodakCamera second(&window);
    addRecord();
    EXPECT_FALSE(second.openPort(9600));
    EXPECT_FALSE(second.connected);
    EXPECT_TRUE(window.hasLine("...ERROR: rc==32"));
    EXPECT_FALSE(second.closePort());
    EXPECT_EQ(window.container().objectCount(), 0ul);

    // The first camera still closes normally: the second one's failure did not disturb its port.
    EXPECT_TRUE(camera->closePort());
    EXPECT_FALSE(camera->connected);
}

TEST_F(KodakPtyTest, ASilentCameraEndsTheReadAfterTheTimeout) {
    // With a limit of 0 not even the acknowledgement is sent. The open still succeeds because it
    // needs no answer from the camera.
    start({"--silent-after", "0"});
    ASSERT_TRUE(camera->openPort(9600));
    EXPECT_FALSE(camera->sendCommand(0x7F));
    EXPECT_TRUE(window.hasLine("...WARNING: only 0 of a 1-byte packet were read"));
    EXPECT_TRUE(camera->closePort());
}

} // namespace
