// The built program closed while a transfer is on the wire: the quit question answered Yes ends
// the process at once and cleanly, though the camera thread is still in the middle of a request.

#include "transfer_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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

} // namespace
