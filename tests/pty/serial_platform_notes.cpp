// What the platform says about the serial line reaches the debug log once per fact, in the
// log's own form, also for the DC25's own line setting; a device that cannot be opened is
// explained in the platform's words beside the return code.

#include <gtest/gtest.h>

#include <algorithm>
#include <grp.h>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "CamsimProcess.h"
#include "ConnectionSettings.h"
#include "DC210Camera.h"
#include "DC25Camera.h"
#include "FakeMainWindow.h"

namespace {

// Keeps log order and repeated lines, so a caller can count how often the same note was written.
std::vector<std::string> notesAbout(const std::vector<std::string>& lines,
                                    const std::string& what) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(what) != std::string::npos)
            found.push_back(line);
    return found;
}

// Holds the window and the simulator for one test. Camsim is declared last, so it is stopped
// before the window goes away. The cameras declared in the test bodies are gone before either of
// them.
class SerialPlatformNotes : public ::testing::Test {
protected:
    // Only starts camsim and fills in the settings; no port is opened until the test calls
    // openPort. The pty path differs on each run, so it is taken from the running simulator.
    void start(const char* model, std::uint16_t type) {
        camsim = std::make_unique<CamsimProcess>(std::vector<std::string>{"--model", model});
        ConnectionSettings& s = window.settings();
        s.cameraType = type;
        s.advancedComPort = 1;
        s.advancedComPortName = camsim->slavePath();
        s.timeout = 2;
    }
    // Changes the port alone. In the cases that never call start, the camera type and time-out
    // keep whatever the window began with.
    void useDevice(const std::string& path) {
        window.settings().advancedComPort = 1;
        window.settings().advancedComPortName = path;
    }

    FakeMainWindow window;
    std::unique_ptr<CamsimProcess> camsim;
};

TEST_F(SerialPlatformNotes, AreLoggedOncePerFactWithTheLogsOwnPrefix) {
    start("dc210", kodakDC210);
    DC210Camera camera(&window);
    ASSERT_TRUE(camera.openPort(9600));
    // Going up in speed and back down sets the line again, which gives a repeated note the chance
    // to appear.
    ASSERT_TRUE(camera.setSpeed(115200));
    ASSERT_TRUE(camera.setSpeed(9600));
    ASSERT_TRUE(camera.closePort());
    const std::vector<std::string> lines = window.debugLines();
    // rfind with position 0 looks only at the start of the line, so a result of 0 means six
    // leading dots, that is, the three-dot prefix put on twice.
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("......", 0), 0u) << line;
    // Keyed by the whole text: different notes about the pseudo-terminal may each appear, but the
    // same note twice gives a count of 2 and fails.
    std::map<std::string, int> seen;
    for (const std::string& note : notesAbout(lines, "pseudo-terminal"))
        ++seen[note];
    // With no notes at all the loop below would pass without checking anything.
    EXPECT_FALSE(seen.empty());
    for (const auto& [note, count] : seen)
        EXPECT_EQ(count, 1) << note;
    EXPECT_EQ(seen.count("...pseudo-terminal: DTR on and RTS on accepted, not applied (no modem "
                         "lines)"),
              1u);
}

TEST_F(SerialPlatformNotes, TheDC25sEvenParityIsReportedAfterItsLineSetting) {
    start("dc25", kodakDC25);
    DC25Camera camera(&window);
    ASSERT_TRUE(camera.openPort(9600));
    const std::vector<std::string> lines = window.debugLines();
    // The search for the parity note starts at this line rather than at the beginning, so a note
    // logged before the line setting does not satisfy the test.
    auto setting =
        std::find(lines.begin(), lines.end(), "...resetting serial line control to 8/even/1...");
    ASSERT_NE(setting, lines.end());
    EXPECT_NE(std::find(setting, lines.end(),
                        "...pseudo-terminal: even parity accepted, not applied (no line)"),
              lines.end());
    camera.closePort();
}

// The name does two jobs: it selects the branch in prepare and becomes the suffix of the test's
// name, so it must be unique and made of letters, digits or underscores.
struct OpenFailure {
    const char* name;
    std::string rcLine;
};

class SerialOpenFailure : public SerialPlatformNotes,
                          public ::testing::WithParamInterface<OpenFailure> {
protected:
    // The device the case cannot open, and the note that explains why.
    std::pair<std::string, std::string> prepare(const std::string& name) {
        if (name == "NoSuchDevice") {
            const std::string path = "/dev/zotra-no-such-device";
            return {path, "...no such device: " + path + " (No such file or directory)"};
        }
        if (name == "PermissionDenied") {
            // A file nobody may write, root included.
            const std::string path = "/sys/kernel/notes";
            struct stat info {};
            // EXPECT rather than ASSERT, because the fatal form can only be used in a function
            // that returns void.
            EXPECT_EQ(::stat(path.c_str(), &info), 0);
            // getgrgid gives null for a group id without an entry; the expected note then carries
            // the bare number.
            const group* owner = ::getgrgid(info.st_gid);
            const std::string groupName = owner ? owner->gr_name : std::to_string(info.st_gid);
            return {path, "...permission denied: " + path + " belongs to group \"" + groupName +
                              "\" (Permission denied)"};
        }
        // Any other name lands here, which is the InUse case. The first camera opens the
        // simulator's pty and stays open, so the second camera finds the device taken.
        start("dc210", kodakDC210);
        first = std::make_unique<DC210Camera>(&window);
        EXPECT_TRUE(first->openPort(9600));
        // Drops what the first camera logged, so the counts in the test cover the failing open
        // alone.
        window.clearRecords();
        return {camsim->slavePath(), "...in use by another program: " + camsim->slavePath()};
    }

    // Stays null except in the InUse case. As a member of the derived fixture it is destroyed
    // before camsim and the window that it uses.
    std::unique_ptr<DC210Camera> first;
};

TEST_P(SerialOpenFailure, AddsThePlatformsReasonBesideTheReturnCode) {
    // Must come before the second camera's openPort, since it may start camsim, open the first
    // camera and clear the log.
    const auto [path, note] = prepare(GetParam().name);
    useDevice(path);
    DC210Camera camera(&window);
    EXPECT_FALSE(camera.openPort(9600));
    const std::vector<std::string> lines = window.debugLines();
    EXPECT_EQ(window.countLines(GetParam().rcLine), 1);
    EXPECT_EQ(window.countLines(note), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(window.countLines("Error setting up the serial port " + path + "."), 1);
    if (first)
        first->closePort();
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialOpenFailure,
                         ::testing::Values(OpenFailure{"NoSuchDevice", "...ERROR: rc==110"},
                                           OpenFailure{"PermissionDenied", "...ERROR: rc==5"},
                                           OpenFailure{"InUse", "...ERROR: rc==32"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
