// The settings record against a real profile file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "ConnectionSettings.h"
#include "FileReplacements.h"
#include "IException.h"
#include "IProfile.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        dir = std::filesystem::temp_directory_path() /
              ("zotra-settings-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "zotra.ini").string();
    }
    ~SettingsTest() override { std::filesystem::remove_all(dir); }

    IProfile profile() { return IProfile(path.c_str()); }

    void writeNineKeys(IProfile& p) {
        p.setDefaultApplicationName("Connection Settings");
        p.addOrReplaceElementWithKey("COM Port", 2L);
        p.addOrReplaceElementWithKey("BAUD Rate", 115200L);
        p.addOrReplaceElementWithKey("Directory", std::string("C:\\Photos\\"));
        p.addOrReplaceElementWithKey("Delete After Transfer", 0L);
        p.addOrReplaceElementWithKey("Overwrite Duplicates", 0L);
        p.addOrReplaceElementWithKey("Automatically Connect", 1L);
        p.addOrReplaceElementWithKey("Timeout", 7L);
        p.addOrReplaceElementWithKey("Extended Buffer", 2L);
        p.addOrReplaceElementWithKey("Camera Type", 3L);
    }

    std::filesystem::path dir;
    std::string path;
};

void expectDefaultsAfterTheNine(const ConnectionSettings& s) {
    EXPECT_EQ(s.advancedComPort, 0);
    EXPECT_EQ(s.advancedComPortName, "\\dev\\com1");
    EXPECT_EQ(s.pauseBetweenCommands, 0);
    EXPECT_EQ(s.ignoreMemoryCard, 0);
    EXPECT_EQ(s.convertKdcToJpg, 1);
    EXPECT_EQ(s.alternateStartup, 0);
    EXPECT_EQ(s.keepThumbnails, 1);
    EXPECT_EQ(s.deleteFailedTransfers, 1);
    EXPECT_EQ(s.autoDownloadThumbnails, 1);
    EXPECT_EQ(s.autoDownload4BitThumbnails, 1);
    EXPECT_EQ(s.autoDownload24BitThumbnails, 1);
    EXPECT_EQ(s.autoTransferImages, 0);
    EXPECT_EQ(s.enableLcdDisplay, 0);
    EXPECT_EQ(s.scriptAfterConnecting, 0);
    EXPECT_EQ(s.scriptAfterConnectingName, "");
    EXPECT_EQ(s.scriptDisconnect, 0);
    EXPECT_EQ(s.scriptDisconnectName, "");
    EXPECT_EQ(s.controlModeDTR, 1);
    EXPECT_EQ(s.controlModeRTS, 1);
    EXPECT_EQ(s.enableCTS, 0);
    EXPECT_EQ(s.receiveFlowControl, 0);
    for (auto available : s.comPortAvailable)
        EXPECT_EQ(available, 0);
}

TEST_F(SettingsTest, NoApplicationGivesTheDefaults) {
    ConnectionSettings s(profile());
    EXPECT_EQ(s.cameraType, 4);
    EXPECT_EQ(s.comPort, 1);
    EXPECT_EQ(s.baudRate, 9600u);
    EXPECT_EQ(s.directory, ".\\");
    EXPECT_EQ(s.deleteAfterTransfer, 1);
    EXPECT_EQ(s.overwriteDuplicates, 1);
    EXPECT_EQ(s.automaticallyConnect, 0);
    EXPECT_EQ(s.timeout, 3);
    EXPECT_EQ(s.extendedBuffer, 0);
    expectDefaultsAfterTheNine(s);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SettingsTest, OnlyTheNineKeysLoadAndTheRestKeepDefaults) {
    IProfile p = profile();
    writeNineKeys(p);
    ConnectionSettings s(profile());
    EXPECT_EQ(s.comPort, 2);
    EXPECT_EQ(s.baudRate, 115200u);
    EXPECT_EQ(s.directory, "C:\\Photos\\");
    EXPECT_EQ(s.deleteAfterTransfer, 0);
    EXPECT_EQ(s.overwriteDuplicates, 0);
    EXPECT_EQ(s.automaticallyConnect, 1);
    EXPECT_EQ(s.timeout, 7);
    EXPECT_EQ(s.extendedBuffer, 2);
    EXPECT_EQ(s.cameraType, 3);
    expectDefaultsAfterTheNine(s);
}

TEST_F(SettingsTest, TheKeepThumbnailsGroupLoadsAlone) {
    IProfile p = profile();
    writeNineKeys(p);
    p.addOrReplaceElementWithKey("Convert KDG to JPG", 0L);
    p.addOrReplaceElementWithKey("Keep Thumbnails", 0L);
    p.addOrReplaceElementWithKey("Delete Failed Transfers", 0L);
    p.addOrReplaceElementWithKey("Auto Download Thumbnails", 0L);
    p.addOrReplaceElementWithKey("Auto Download 4-bit Thumbnails", 0L);
    p.addOrReplaceElementWithKey("Auto Download 24-bit Thumbnails", 0L);
    p.addOrReplaceElementWithKey("Auto Transfer Images", 1L);
    ConnectionSettings s(profile());
    EXPECT_EQ(s.convertKdcToJpg, 0);
    EXPECT_EQ(s.keepThumbnails, 0);
    EXPECT_EQ(s.deleteFailedTransfers, 0);
    EXPECT_EQ(s.autoDownloadThumbnails, 0);
    EXPECT_EQ(s.autoDownload4BitThumbnails, 0);
    EXPECT_EQ(s.autoDownload24BitThumbnails, 0);
    EXPECT_EQ(s.autoTransferImages, 1);
    EXPECT_EQ(s.scriptAfterConnecting, 0);
    EXPECT_EQ(s.scriptAfterTransferName, "");
    EXPECT_EQ(s.scriptNoMoreImagesName, "");
}

TEST_F(SettingsTest, AMissingKeyOfTheNineRaisesTheProfileError) {
    IProfile p = profile();
    writeNineKeys(p);
    p.deleteElementWithKey("Timeout");
    EXPECT_THROW(ConnectionSettings s(profile()), IAccessError);
}

TEST_F(SettingsTest, AMissingKeyInsideAGuardedGroupRaisesTheProfileError) {
    IProfile p = profile();
    writeNineKeys(p);
    p.addOrReplaceElementWithKey("Control Mode DTR", 2L);
    EXPECT_THROW(ConnectionSettings s(profile()), IAccessError);
}

TEST_F(SettingsTest, ValuesAreTakenAsStored) {
    IProfile p = profile();
    writeNineKeys(p);
    p.addOrReplaceElementWithKey("Camera Type", 9L);
    p.addOrReplaceElementWithKey("COM Port", 0x10005L); // a 16-bit field keeps the low half
    ConnectionSettings s(profile());
    EXPECT_EQ(s.cameraType, 9);
    EXPECT_EQ(s.comPort, 5);
}

TEST_F(SettingsTest, SaveWritesAllFortyKeysAndLoadsBackTheSame) {
    {
        ConnectionSettings s(profile());
        s.cameraType = 2;
        s.advancedComPort = 1;
        s.advancedComPortName = "/dev/ttyUSB0";
        s.baudRate = 230400;
        s.directory = "D:\\My Pictures\\";
        s.pauseBetweenCommands = 4;
        s.convertKdcToJpg = 0;
        s.scriptAfterTransfer = 1;
        s.scriptAfterTransferName = "cmd /c copy \"%s\" e:\\";
        s.scriptDisconnectName = " leading blank";
        s.controlModeDTR = 2;
        s.controlModeRTS = 3;
        s.enableDCD = 1;
        s.receiveFlowControl = 1;
        s.comPortAvailable.fill(1);
        s.save();
    }
    IProfile p = profile();
    const char* keys[] = {"COM Port",
                          "BAUD Rate",
                          "Directory",
                          "Delete After Transfer",
                          "Overwrite Duplicates",
                          "Automatically Connect",
                          "Timeout",
                          "Extended Buffer",
                          "Camera Type",
                          "Alternate Startup",
                          "Pause Between Commands",
                          "Convert KDG to JPG",
                          "Keep Thumbnails",
                          "Delete Failed Transfers",
                          "Auto Download Thumbnails",
                          "Auto Download 4-bit Thumbnails",
                          "Auto Download 24-bit Thumbnails",
                          "Auto Transfer Images",
                          "Advanced COM Port",
                          "Advanced COM Port Name",
                          "Script After Connecting",
                          "Script After Connecting Name",
                          "Script After Transfer",
                          "Script After Transfer Name",
                          "Script After Delete",
                          "Script After Delete Name",
                          "Script No More Images",
                          "Script No More Images Name",
                          "Script Disconnect",
                          "Script Disconnect Name",
                          "Ignore Memory Card",
                          "Enable LCD Display",
                          "Control Mode DTR",
                          "Control Mode RTS",
                          "Enable CTS",
                          "Enable DSR",
                          "Enable DCD",
                          "Input DSR",
                          "Transmit Flow Control",
                          "Receive Flow Control"};
    static_assert(std::size(keys) == 40);
    for (const char* key : keys)
        EXPECT_TRUE(p.containsKeyName(key, "Connection Settings")) << key;

    ConnectionSettings s(profile());
    EXPECT_EQ(s.cameraType, 2);
    EXPECT_EQ(s.advancedComPort, 1);
    EXPECT_EQ(s.advancedComPortName, "/dev/ttyUSB0");
    EXPECT_EQ(s.baudRate, 230400u);
    EXPECT_EQ(s.directory, "D:\\My Pictures\\");
    EXPECT_EQ(s.pauseBetweenCommands, 4);
    EXPECT_EQ(s.convertKdcToJpg, 0);
    EXPECT_EQ(s.scriptAfterTransfer, 1);
    EXPECT_EQ(s.scriptAfterTransferName, "cmd /c copy \"%s\" e:\\");
    EXPECT_EQ(s.scriptDisconnectName, " leading blank");
    EXPECT_EQ(s.controlModeDTR, 2);
    EXPECT_EQ(s.controlModeRTS, 3);
    EXPECT_EQ(s.enableDCD, 1);
    EXPECT_EQ(s.receiveFlowControl, 1);
    for (auto available : s.comPortAvailable)
        EXPECT_EQ(available, 0);
}

TEST_F(SettingsTest, SaveReplacesTheFileOnceAndKeepsWhatOthersWroteSince) {
    {
        IProfile p = profile();
        writeNineKeys(p);
        p.addOrReplaceElementWithKey("Key Of A Later Release", std::string("kept"));
    }
    ConnectionSettings s(profile());
    // Written since the start: by a second instance and by hand.
    IProfile(path.c_str()).addOrReplaceElementWithKey("x1", 12L, "Debug Window");
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::ofstream(path, std::ios::binary) << text << "\n[Typed By Hand]\nnote=yes\n";

    s.timeout = 9;
    EXPECT_EQ(fileReplacementsDuring(dir, "zotra.ini", [&] { s.save(); }), 1);

    IProfile after = profile();
    EXPECT_EQ(after.integerWithKey("Timeout", "Connection Settings"), 9);
    EXPECT_EQ(after.integerWithKey("COM Port", "Connection Settings"), 2);
    EXPECT_EQ(after.elementWithKey("Key Of A Later Release", "Connection Settings"), "kept");
    EXPECT_EQ(after.integerWithKey("x1", "Debug Window"), 12);
    EXPECT_EQ(after.elementWithKey("note", "Typed By Hand"), "yes");
}

TEST(CameraTypeNames, AreTheNineInOrder) {
    const char* expected[] = {"Agfa ePhoto",   "Epson PhotoPC", "Kodak DC25",
                              "Kodak DC120",   "Kodak DC210",   "Olympus",
                              "Sanyo VPC/DSC", "Sierra SD640",  "Toshiba PDR-2"};
    ASSERT_EQ(cameraTypeNames.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_STREQ(cameraTypeNames[i], expected[i]);
}

} // namespace
