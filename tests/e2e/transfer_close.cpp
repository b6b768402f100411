// The built program closed while connected: the quit question answered Yes saves the position
// and ends the process, at once before system version 20.40 and through the end of the main
// loop from 20.40 on; and ended while a transfer is on the wire, by Yes or by kill -9, the
// process leaves no picture cut short under its name, and the next run transfers it whole.

#include "transfer_fixture.h"

#include <gtest/gtest.h>

#include "IProfile.h"

#include <algorithm>
#include <set>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace transfertest;

// The program's standard error for the length of one run, to see what a sanitizer reports.
class CapturedStderr {
public:
    explicit CapturedStderr(const std::string& path)
        : saved_(dup(2)), file_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        if (saved_ < 0 || file_ < 0 || dup2(file_, 2) < 0)
            throw std::runtime_error("cannot capture standard error into " + path);
    }
    ~CapturedStderr() {
        dup2(saved_, 2);
        close(saved_);
        close(file_);
    }

private:
    int saved_;
    int file_;
};

// Waits, a bounded while, for a whole line of the program's debug log.
bool logLineAppears(const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto lines = appCrLfLines(appReadFile("ZOTRA.LOG"));
        if (std::find(lines.begin(), lines.end(), line) != lines.end())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::set<std::string> namesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

struct Ending {
    const char* name;
    bool quit; // else the process is killed
};

class InterruptedTransfers : public TransferE2e, public ::testing::WithParamInterface<Ending> {};

// The first run ends while DCP00001.JPG is on the wire: the quit question answered Yes, or
// kill -9. No file under a picture's name may hold less than the picture, so a second run that
// keeps existing files still transfers every picture whole.
TEST_P(InterruptedTransfers, LeaveNoPictureCutShortAndTheNextRunTransfersItWhole) {
    const Ending& ending = GetParam();
    const std::string onTheWire = "Transfered 5120 of 87103 bytes.";
    transfer::Run first;
    {
        CapturedStderr captured("stderr.txt");
        CamsimProcess camera({"--model", "dc210", "--pace"});
        std::vector<std::string> script{"wait-log Connection established.", "wait-idle",
                                        "command 1061", "command 1052", "wait-log " + onTheWire};
        if (ending.quit)
            script.insert(script.end(), {"answer yes", "close"});
        else
            script.push_back("wait-idle");
        first = transfer::runProgram(
            transfer::iniText(camera.slavePath(), {{"Delete Failed Transfers", "1"}}), script, 900,
            [&](pid_t pid) {
                if (ending.quit)
                    return;
                EXPECT_TRUE(logLineAppears(onTheWire));
                ::kill(pid, SIGKILL);
            });
    }
    if (ending.quit) {
        EXPECT_EQ(first.exitCode, 0) << "script stopped at: " << first.value("failed", "line");
        const std::string errors = appReadFile("stderr.txt");
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("pure virtual"), std::string::npos) << errors;
    }
    // The picture on the wire left nothing under its name; none of the queued ones started.
    EXPECT_FALSE(fs::exists("pics/DCP00001.JPG"));
    EXPECT_FALSE(fs::exists("pics/DCP00002.JPG"));

    run({{"Overwrite Duplicates", "0"}, {"Auto Transfer Images", "1"}},
        {"wait-log Connection established.", "wait-idle", "command 1051", "wait-idle", "close"});
    std::set<std::string> expected{"DCP00003.jpg"};
    for (const auto& picture : pictures) {
        expectTransferred(picture);
        expected.insert(picture.fileName());
    }
    // Nothing of the interrupted run is left beside the pictures.
    EXPECT_EQ(namesIn("pics"), expected);
}

INSTANTIATE_TEST_SUITE_P(Endings, InterruptedTransfers,
                         ::testing::Values(Ending{"QuitYes", true}, Ending{"Killed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferE2e, QuittingWhileConnectedAsksThenSavesAndEndsByTheSystemVersion) {
    struct Case {
        const char* version;
        bool endsAtOnce;
    };
    for (const Case& c : {Case{"20.30", true}, Case{"20.40", false}}) {
        SCOPED_TRACE(c.version);
        // Corners stored in reverse order: the close writes them back ordered, so a saved
        // position shows.
        CamsimProcess camera({"--model", "dc210"});
        std::string ini =
            transfer::iniText(camera.slavePath(), {{"Auto Download Thumbnails", "0"}});
        const std::string ordered = "x1=0\ny1=0\nx2=800\ny2=600\n";
        ASSERT_NE(ini.find(ordered), std::string::npos);
        ini.replace(ini.find(ordered), ordered.size(), "x1=800\ny1=600\nx2=0\ny2=0\n");
        ::setenv("ZOTRA_SYSTEM_VERSION", c.version, 1);
        const auto result = transfer::runProgram(
            ini, {"wait-log Connection established.", "wait-idle", "answer yes", "close"});
        ::unsetenv("ZOTRA_SYSTEM_VERSION");
        EXPECT_EQ(result.exitCode, 0) << "script stopped at: " << result.value("failed", "line");
        EXPECT_EQ(result.value("answered", "text"), "Quit without disconnecting from the camera?");
        EXPECT_EQ(result.find("loop-ended") != nullptr, !c.endsAtOnce);
        EXPECT_EQ(appStoredRectangle("ZOTRA Main Window"),
                  appRectangleFromText(result.value("ready", "rect")));
        IProfile profile("zotra.ini");
        EXPECT_EQ(profile.integerWithKey("debug", "ZOTRA Main Window"), 1);
    }
}

} // namespace
