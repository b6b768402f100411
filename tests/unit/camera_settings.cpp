// The settings record against a real profile file.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ConnectionSettings.h"
#include "FileReplacements.h"
#include "IException.h"
#include "IProfile.h"

namespace {

// Loads and saves the connection settings through a real profile file in a directory made for each
// test. A test stores keys with an IProfile or calls save(), then builds a ConnectionSettings from
// a new profile and compares its fields. Nine keys are mandatory, and the others load in groups,
// each switched on by one guard key. The table from allFields() describes every stored field, so
// that saving and group loading can be checked by loops. No profile file exists until a test
// writes one.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        // The process id and the test's name keep tests that run side by side out of each other's
        // files.
        dir = std::filesystem::temp_directory_path() /
              ("zotra-settings-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left behind under the same name could hold a profile, and the tests for
        // defaults would then read it.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "zotra.ini").string();
    }
    ~SettingsTest() override { std::filesystem::remove_all(dir); }

    // Each call builds a new profile on the same path, so a check through it sees what reached the
    // file, not what another object holds in memory.
    IProfile profile() { return IProfile(path.c_str()); }

    void writeNineKeys(IProfile& p) {
        // The application name set here stays with the profile, so a caller can go on adding or
        // deleting keys in this section without naming it.
        p.setDefaultApplicationName("Connection Settings");
        // The nine values differ from the defaults, for example port 2 against 1 and time-out 7
        // against 3. A key that was not read would therefore show.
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
    for (const auto& available : s.comPortAvailable)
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
    // Loading the defaults must not create the file; writing is left to save().
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SettingsTest, OnlyTheNineKeysLoadAndTheRestKeepDefaults) {
    IProfile p = profile();
    writeNineKeys(p);
    // The settings are built from a second profile, so the nine values have to come back from the
    // file.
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

TEST_F(SettingsTest, AMissingKeyOfTheNineRaisesTheProfileError) {
    IProfile p = profile();
    writeNineKeys(p);
    // There is no fallback for one of the nine. Once the section exists, a gap raises the error
    // instead of giving the default 3.
    p.deleteElementWithKey("Timeout");
    EXPECT_THROW(ConnectionSettings s(profile()), IAccessError);
}

TEST_F(SettingsTest, AMissingKeyInsideAGuardedGroupRaisesTheProfileError) {
    IProfile p = profile();
    writeNineKeys(p);
    // The guard alone switches its group on. The loader then expects the rest, such as "Control
    // Mode RTS", and the first absent key raises the error.
    p.addOrReplaceElementWithKey("Control Mode DTR", 2L);
    EXPECT_THROW(ConnectionSettings s(profile()), IAccessError);
}

TEST_F(SettingsTest, ValuesAreTakenAsStored) {
    IProfile p = profile();
    writeNineKeys(p);
    // Loading does no range check: 9 is kept although the nine type names have indexes 0 to 8.
    p.addOrReplaceElementWithKey("Camera Type", 9L);
    p.addOrReplaceElementWithKey("COM Port", 0x10005L); // a 16-bit field keeps the low half
    ConnectionSettings s(profile());
    EXPECT_EQ(s.cameraType, 9);
    // 0x10005 is 65541. Its low 16 bits are 0x0005, so the field holds 5.
    EXPECT_EQ(s.comPort, 5);
}

// Every stored field: its key, the guard key of the group it loads in ("" for the nine read
// unconditionally), and a value of its own that is no field's default.
struct Field {
    const char* key;
    const char* guard;
    // The value is returned as text, so numbers and strings can be compared in the same loop.
    std::function<std::string(const ConnectionSettings&)> get;
    // Changes the field in memory, which save() then has to write.
    std::function<void(ConnectionSettings&)> set;
    // Writes the key straight to a profile without save(), so that loading can be tested on its
    // own. The profile's default application name has to be set beforehand.
    std::function<void(IProfile&)> store;
};

template <typename Member>
Field field(const char* key, const char* guard, Member ConnectionSettings::*member, long value) {
    using Value = typename Member::value_type;
    return {key, guard,
            [member](const ConnectionSettings& s) { return std::to_string((s.*member).load()); },
            [member, value](ConnectionSettings& s) { s.*member = static_cast<Value>(value); },
            [key, value](IProfile& p) { p.addOrReplaceElementWithKey(key, value); }};
}

Field field(const char* key, const char* guard, SettingText ConnectionSettings::*member,
            std::string value) {
    return {key, guard, [member](const ConnectionSettings& s) { return (s.*member).text(); },
            [member, value](ConnectionSettings& s) { s.*member = value; },
            [key, value](IProfile& p) { p.addOrReplaceElementWithKey(key, value); }};
}

// In the order the record saves them.
std::vector<Field> allFields() {
    using S = ConnectionSettings;
    const char* none = "";
    const char* thumbs = "Keep Thumbnails";
    const char* port = "Advanced COM Port";
    const char* scripts = "Script After Connecting";
    const char* line = "Control Mode DTR";
    return {
        field("COM Port", none, &S::comPort, 7),
        field("BAUD Rate", none, &S::baudRate, 57600),
        field("Directory", none, &S::directory, "D:\\My Pictures\\"),
        field("Delete After Transfer", none, &S::deleteAfterTransfer, 40),
        field("Overwrite Duplicates", none, &S::overwriteDuplicates, 41),
        field("Automatically Connect", none, &S::automaticallyConnect, 11),
        field("Timeout", none, &S::timeout, 12),
        field("Extended Buffer", none, &S::extendedBuffer, 5),
        field("Camera Type", none, &S::cameraType, 6),
        field("Alternate Startup", "Alternate Startup", &S::alternateStartup, 13),
        field("Pause Between Commands", "Pause Between Commands", &S::pauseBetweenCommands, 14),
        field("Convert KDG to JPG", thumbs, &S::convertKdcToJpg, 42),
        field("Keep Thumbnails", thumbs, &S::keepThumbnails, 15),
        field("Delete Failed Transfers", thumbs, &S::deleteFailedTransfers, 16),
        field("Auto Download Thumbnails", thumbs, &S::autoDownloadThumbnails, 17),
        field("Auto Download 4-bit Thumbnails", thumbs, &S::autoDownload4BitThumbnails, 18),
        field("Auto Download 24-bit Thumbnails", thumbs, &S::autoDownload24BitThumbnails, 19),
        field("Auto Transfer Images", thumbs, &S::autoTransferImages, 20),
        field("Advanced COM Port", port, &S::advancedComPort, 21),
        field("Advanced COM Port Name", port, &S::advancedComPortName, "/dev/ttyUSB0"),
        field("Script After Connecting", scripts, &S::scriptAfterConnecting, 22),
        field("Script After Connecting Name", scripts, &S::scriptAfterConnectingName,
              "connected.cmd %d"),
        field("Script After Transfer", scripts, &S::scriptAfterTransfer, 23),
        field("Script After Transfer Name", scripts, &S::scriptAfterTransferName,
              "cmd /c copy \"%s\" e:\\"),
        field("Script After Delete", scripts, &S::scriptAfterDelete, 24),
        field("Script After Delete Name", scripts, &S::scriptAfterDeleteName, "deleted %s"),
        field("Script No More Images", scripts, &S::scriptNoMoreImages, 25),
        field("Script No More Images Name", scripts, &S::scriptNoMoreImagesName, "empty.cmd"),
        field("Script Disconnect", scripts, &S::scriptDisconnect, 26),
        field("Script Disconnect Name", scripts, &S::scriptDisconnectName, "trailing blank "),
        field("Ignore Memory Card", "Ignore Memory Card", &S::ignoreMemoryCard, 27),
        field("Enable LCD Display", "Enable LCD Display", &S::enableLcdDisplay, 28),
        field("Control Mode DTR", line, &S::controlModeDTR, 2),
        field("Control Mode RTS", line, &S::controlModeRTS, 3),
        field("Enable CTS", line, &S::enableCTS, 29),
        field("Enable DSR", line, &S::enableDSR, 30),
        field("Enable DCD", line, &S::enableDCD, 31),
        field("Input DSR", line, &S::inputDSR, 32),
        field("Transmit Flow Control", line, &S::transmitFlowControl, 33),
        field("Receive Flow Control", line, &S::receiveFlowControl, 34),
    };
}

TEST_F(SettingsTest, EveryFieldSavesAndLoadsBackWithItsOwnValue) {
    const auto fields = allFields();
    ASSERT_EQ(fields.size(), 40u);
    {
        ConnectionSettings defaults(profile());
        std::set<std::string> keys;
        for (const Field& f : fields) {
            keys.insert(f.key);
            ConnectionSettings changed(profile());
            f.set(changed);
            EXPECT_NE(f.get(changed), f.get(defaults)) << f.key << " needs a value of its own";
        }
        EXPECT_EQ(keys.size(), 40u);
        // Pairwise distinct too, so that two keys swapped on either side would show.
        ConnectionSettings all(profile());
        std::set<std::string> values;
        for (const Field& f : fields) {
            f.set(all);
            values.insert(f.get(all));
        }
        EXPECT_EQ(values.size(), 40u);
    }
    {
        ConnectionSettings s(profile());
        for (const Field& f : fields)
            f.set(s);
        for (auto& available : s.comPortAvailable)
            available = 1;
        s.save();
    }
    IProfile p = profile();
    for (const Field& f : fields)
        EXPECT_TRUE(p.containsKeyName(f.key, "Connection Settings")) << f.key;

    ConnectionSettings loaded(profile());
    ConnectionSettings expected(IProfile((dir / "none.ini").string().c_str()));
    for (const Field& f : fields) {
        f.set(expected);
        EXPECT_EQ(f.get(loaded), f.get(expected)) << f.key;
    }
    for (const auto& available : loaded.comPortAvailable)
        EXPECT_EQ(available, 0);
}

TEST_F(SettingsTest, EachGuardedGroupLoadsOnlyWhenItsGuardKeyIsStored) {
    const auto fields = allFields();
    // Collects the different guards in table order. They come to eight, four of which guard
    // nothing but themselves.
    std::vector<std::string> guards;
    for (const Field& f : fields)
        if (*f.guard != '\0' && std::find(guards.begin(), guards.end(), f.guard) == guards.end())
            guards.push_back(f.guard);
    ASSERT_EQ(guards.size(), 8u);

    for (const std::string& guard : guards) {
        // Each group is loaded twice, with all its keys and with the guard left out, which makes
        // 16 rounds.
        for (bool withGuard : {true, false}) {
            SCOPED_TRACE(guard + (withGuard ? " with" : " without") + " its guard key");
            // Keys from the previous round would otherwise stay in the file and switch on another
            // group.
            std::filesystem::remove(path);
            {
                IProfile p = profile();
                p.setDefaultApplicationName("Connection Settings");
                // The nine go in every time, since loading would fail without them. Of the other
                // groups only the one under test is stored. The key is wrapped in a string because
                // comparing two character pointers would compare addresses, not text.
                for (const Field& f : fields)
                    if (*f.guard == '\0' ||
                        (f.guard == guard && (withGuard || f.guard != std::string(f.key))))
                        f.store(p);
            }
            ConnectionSettings loaded(profile());
            ConnectionSettings defaults(IProfile((dir / "none.ini").string().c_str()));
            for (const Field& f : fields) {
                ConnectionSettings changed(IProfile((dir / "none.ini").string().c_str()));
                f.set(changed);
                // Without "Advanced COM Port", the stored name "/dev/ttyUSB0" must be ignored and
                // the field keep "\dev\com1". With the guard, the stored name counts.
                const bool readsStoredValue = *f.guard == '\0' || (f.guard == guard && withGuard);
                EXPECT_EQ(f.get(loaded), readsStoredValue ? f.get(changed) : f.get(defaults))
                    << f.key;
            }
        }
    }
}

// OK writes the record on the main thread while the camera thread reads it. Every field is
// read here as often as it is written, with no other hand-over between the two threads, so
// ThreadSanitizer reports any field whose access is not safe by itself.
TEST_F(SettingsTest, EveryFieldMayBeReadWhileAnotherThreadWritesIt) {
    const auto fields = allFields();
    ConnectionSettings s(profile());
    ConnectionSettings defaults(profile());
    ConnectionSettings changed(profile());
    for (const Field& f : fields)
        f.set(changed);
    std::atomic<bool> writing{true};
    std::vector<std::string> torn;
    std::thread reader([&] {
        do {
            for (const Field& f : fields) {
                const std::string value = f.get(s);
                if (value != f.get(defaults) && value != f.get(changed))
                    torn.push_back(std::string(f.key) + ": " + value);
            }
            for (const auto& available : s.comPortAvailable)
                if (available != 0 && available != 1)
                    torn.push_back("comPortAvailable");
        } while (writing);
    });
    for (int round = 0; round < 100; ++round) {
        for (const Field& f : fields)
            f.set(s);
        for (auto& available : s.comPortAvailable)
            available = 1;
    }
    writing = false;
    reader.join();
    EXPECT_TRUE(torn.empty()) << torn.front();
}

TEST_F(SettingsTest, SaveReplacesTheFileOnceAndKeepsWhatOthersWroteSince) {
    {
        IProfile p = profile();
        writeNineKeys(p);
        // A key that the record does not know, placed in its own section. Saving must leave it
        // there.
        p.addOrReplaceElementWithKey("Key Of A Later Release", std::string("kept"));
    }
    // Loaded before the outside changes below, so the record cannot know of them. Saving has to
    // merge into the file as it is then, not as it was at this point.
    ConnectionSettings s(profile());
    // Written since the start: by a second instance and by hand.
    IProfile(path.c_str()).addOrReplaceElementWithKey("x1", 12L, "Debug Window");
    std::string text;
    {
        // The text is read completely before the same path is opened for writing, which empties
        // the file.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    // The stream closes at the end of the statement, so the added section is on disk before save()
    // runs.
    std::ofstream(path, std::ios::binary) << text << "\n[Typed By Hand]\nnote=yes\n";

    s.timeout = 9;
    // Forty keys are written, but the file may be replaced only once. One replacement per key
    // would leave half-saved settings visible in between.
    EXPECT_EQ(fileReplacementsDuring(dir, "zotra.ini", [&] { s.save(); }), 1);

    IProfile after = profile();
    // The changed field and an unchanged one come from the record. The checks after them cover the
    // unknown key, the second instance's section and the section typed by hand.
    EXPECT_EQ(after.integerWithKey("Timeout", "Connection Settings"), 9);
    EXPECT_EQ(after.integerWithKey("COM Port", "Connection Settings"), 2);
    EXPECT_EQ(after.elementWithKey("Key Of A Later Release", "Connection Settings"), "kept");
    EXPECT_EQ(after.integerWithKey("x1", "Debug Window"), 12);
    EXPECT_EQ(after.elementWithKey("note", "Typed By Hand"), "yes");
}

// The order matters because the names are found by index.
TEST(CameraTypeNames, AreTheNineInOrder) {
    const char* expected[] = {"Agfa ePhoto",   "Epson PhotoPC", "Kodak DC25",
                              "Kodak DC120",   "Kodak DC210",   "Olympus",
                              "Sanyo VPC/DSC", "Sierra SD640",  "Toshiba PDR-2"};
    // Stops the test if the size is wrong, so the loop cannot read past the end of the table.
    ASSERT_EQ(cameraTypeNames.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_STREQ(cameraTypeNames[i], expected[i]);
}

} // namespace
