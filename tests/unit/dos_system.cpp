// Return codes, argument splitting, system version, critical section, hard-error mode.

#include "Dos.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Checks process-wide Dos calls by calling them directly and comparing results with tables of
// expected values. The version tests share one environment variable, which their fixture removes
// after each test. The critical-section test starts with an exit that must fail, so its thread may
// hold nothing on entry.
TEST(DosErrors, ErrnoTable) {
    const struct {
        int errorNumber;
        APIRET code;
    } cases[] = {{0, NO_ERROR},
                 {ENOENT, ERROR_FILE_NOT_FOUND},
                 {ENOTDIR, ERROR_PATH_NOT_FOUND},
                 {EACCES, ERROR_ACCESS_DENIED},
                 {EISDIR, ERROR_ACCESS_DENIED},
                 {EBADF, ERROR_INVALID_HANDLE},
                 {EBUSY, ERROR_SHARING_VIOLATION},
                 {EINVAL, ERROR_INVALID_PARAMETER},
                 {ENOSPC, ERROR_DISK_FULL},
                 {EDQUOT, ERROR_DISK_FULL},
                 {ENOTTY, ERROR_INVALID_FUNCTION},
                 {EOVERFLOW, ERROR_GEN_FAILURE}};
    for (const auto& c : cases)
        EXPECT_EQ(DosMapErrno(c.errorNumber), c.code) << c.errorNumber;
}

TEST(DosSplitProgramInputs, BlanksQuotesAndHostileCharacters) {
    using Args = std::vector<std::string>;
    // Blanks outside double quotes separate arguments; the quotes are dropped and may open in
    // mid-word, so a"b c"d is one argument. An empty pair still yields an empty argument, and an
    // unclosed quote runs to the end. A backslash is an ordinary character: in a\"b c" it stays,
    // and the quote after it opens a quoted part.
    const struct {
        const char* text;
        Args expected;
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {" \t\r\n\v\f ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead   trail  ", {"lead", "trail"}},
        {"\"two words\" one", {"two words", "one"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"\"unclosed rest", {"unclosed rest"}},
        {"x; rm -rf /", {"x;", "rm", "-rf", "/"}},
        {"$HOME `id` $(id) *.jpg", {"$HOME", "`id`", "$(id)", "*.jpg"}},
        {"a\\\"b c\"", {"a\\b c"}},
        {"'single quoted'", {"'single", "quoted'"}},
        {"a|b&&c>d<e", {"a|b&&c>d<e"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DosSplitProgramInputs(c.text), c.expected) << (c.text ? c.text : "(null)");
}

struct VersionEnvironment : ::testing::Test {
    void TearDown() override { ::unsetenv("ZOTRA_SYSTEM_VERSION"); }
    static std::pair<ULONG, ULONG> version() {
        // Zeroed first, so a call that fills nothing shows up as version 0.0.
        ULONG values[2] = {0, 0};
        EXPECT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, values, sizeof values),
                  NO_ERROR);
        return {values[0], values[1]};
    }
};

TEST_F(VersionEnvironment, ModernUnlessTheEnvironmentSaysOtherwise) {
    ::unsetenv("ZOTRA_SYSTEM_VERSION");
    EXPECT_EQ(version(), std::make_pair(20u, 45u));
    ::setenv("ZOTRA_SYSTEM_VERSION", "20.30", 1);
    EXPECT_EQ(version(), std::make_pair(20u, 30u));
    // A malformed value is dropped whole: "20.3a" gives 20.45, not 20.3.
    for (const char* bad : {"", "20", "20.", "x.30", "20.30.1", "20.3a"}) {
        ::setenv("ZOTRA_SYSTEM_VERSION", bad, 1);
        EXPECT_EQ(version(), std::make_pair(20u, 45u)) << bad;
    }
}

TEST_F(VersionEnvironment, BadIndexesAndShortBuffers) {
    ULONG values[3];
    // Two values are asked for, but the stated 4 bytes cannot hold both.
    EXPECT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, values, 4),
              ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQuerySysInfo(QSV_VERSION_MINOR, QSV_VERSION_MAJOR, values, sizeof values),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(1, 1, values, sizeof values), ERROR_INVALID_PARAMETER);
    // Range and length suit a single value here, so the null buffer is what gets refused.
    EXPECT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MAJOR, nullptr, 4),
              ERROR_INVALID_PARAMETER);
}

TEST(DosCritSec, RecursiveAndExclusiveAcrossThreads) {
    EXPECT_EQ(DosExitCritSec(), ERROR_CRITSEC_UNDERFLOW);
    ASSERT_EQ(DosEnterCritSec(), NO_ERROR);
    // The same thread enters again without blocking, and then owes two exits.
    ASSERT_EQ(DosEnterCritSec(), NO_ERROR);
    std::atomic<bool> otherEntered = false;
    std::thread other([&] {
        DosEnterCritSec();
        otherEntered = true;
        DosExitCritSec();
        // The count belongs to the thread: after its one exit this thread has nothing left to
        // leave.
        EXPECT_EQ(DosExitCritSec(), ERROR_CRITSEC_UNDERFLOW);
    });
    // Gives the other thread time to reach the lock. If it is slower than that, the check below
    // still passes but shows less.
    DosSleep(20);
    EXPECT_FALSE(otherEntered);
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
    // One level is still held after the first exit, so the other thread must still be waiting.
    EXPECT_FALSE(otherEntered);
    EXPECT_EQ(DosExitCritSec(), NO_ERROR);
    // Joining before the last exit would deadlock, as the other thread would wait for a lock held
    // here.
    other.join();
    EXPECT_TRUE(otherEntered);
}

TEST(DosError, HardErrorModesAreAccepted) {
    EXPECT_EQ(DosError(FERR_DISABLEHARDERR), NO_ERROR);
    EXPECT_EQ(DosError(FERR_ENABLEHARDERR), NO_ERROR);
    // The exception flag may be combined with a mode, while 0x10 below is refused.
    EXPECT_EQ(DosError(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION), NO_ERROR);
    EXPECT_EQ(DosError(0x10), ERROR_INVALID_PARAMETER);
}

} // namespace
