// The built program closed while connected: the quit question answered Yes saves the position
// and ends the process, at once before system version 20.40 and through the end of the main
// loop from 20.40 on; and closed while a transfer is on the wire, the process ends cleanly,
// though the camera thread is still in the middle of a request.

#include "transfer_fixture.h"

#include <gtest/gtest.h>

#include "IProfile.h"

#include <fcntl.h>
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

TEST_F(TransferE2e, QuittingMidTransferEndsTheProcessCleanly) {
    transfer::Run result;
    {
        CapturedStderr captured("stderr.txt");
        result =
            run({{"Auto Download Thumbnails", "0"}},
                {"wait-log Connection established.", "wait-idle", "command 1061", "command 1052",
                 "wait-log Transfered 5120 of 87103 bytes.", "answer yes", "close"},
                {"--pace"});
    }
    const std::string errors = appReadFile("stderr.txt");
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("pure virtual"), std::string::npos) << errors;
    // The picture on the wire is cut off; none of the queued ones was started.
    EXPECT_LT(fs::file_size("pics/DCP00001.JPG"), 87103u);
    EXPECT_FALSE(fs::exists("pics/DCP00002.JPG"));
}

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
