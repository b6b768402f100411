// Starting a program: detached, with its arguments exactly as meant, never through a shell.

#include "Dos.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs a small script through the program-start calls and checks what reached it, by having the
// script write its arguments to a file. A test that starts it passes an output path as the first
// argument, reads the record with recordOf and then calls release, whose ".go" file lets the
// script end. Script, records and go files share one temporary directory, so release has to come
// before TearDown deletes it. The failure cases expect nothing to start and compare return codes
// instead.
struct DosSession : ::testing::Test {
    fs::path dir;
    std::string script;
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array, and the
        // path can be taken from it only afterwards.
        char pattern[] = "/tmp/dos_session_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        // Writes its arguments one per line, then waits for "go" so the test can look at it alive.
        script = (dir / "record args").string();
        // The record is written under a temporary name and then renamed, so a reader that sees it
        // sees it whole. Without a go file the script gives up after 400 rounds of 0.05 s, about
        // 20 s. The stream is a temporary, closed at the end of this statement; Linux refuses to
        // execute a file still open for writing.
        std::ofstream(script)
            << "#!/bin/sh\n"
               "out=$1; shift\n"
               "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out.tmp\"\n"
               "mv \"$out.tmp\" \"$out\"\n"
               "i=0; while [ ! -e \"$out.go\" ] && [ $i -lt 400 ]; do\n"
               "  sleep 0.05; i=$((i+1)); done\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Waits (up to a generous deadline, for slow machines) for the program's record.
    static std::string recordOf(const std::string& out) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Existence is enough to stop waiting, thanks to the script's rename. After a time-out the
        // open fails and the result is an empty string, which the caller's comparison reports.
        while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Lets the program end and waits until it has, so nothing outlives the test.
    static void release(const std::string& out, PID pid) {
        std::ofstream(out + ".go") << "";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (running(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(running(pid));
    }
    static bool running(PID pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return false;
        // The process name stands in parentheses and may itself hold blanks or ')', so the last
        // ')' is the one to find. In "41 (record args) S 1" it is at index 15 and the state letter
        // at 17. A zombie, 'Z', counts as ended.
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
    }
};

// The record borrows all three pointers, so the strings must outlive the start call, and
// objectBuffer must have room for the 256 bytes promised here.
STARTDATA startRecord(const char* program, const char* inputs, char* objectBuffer) {
    STARTDATA sd{};
    sd.Length = 60;
    sd.Related = SSF_RELATED_INDEPENDENT;
    sd.FgBg = SSF_FGBG_FORE;
    sd.PgmName = const_cast<char*>(program);
    sd.PgmInputs = reinterpret_cast<PBYTE>(const_cast<char*>(inputs));
    sd.InheritOpt = SSF_INHERTOPT_PARENT;
    sd.ObjectBuffer = objectBuffer;
    sd.ObjectBuffLen = 256;
    return sd;
}

TEST_F(DosSession, StartsDetachedWithTheArgumentsAsMeant) {
    const std::string out = (dir / "a").string();
    // The script shifts the quoted path away, so it is missing from the record. A shell would have
    // expanded $HOME, `id` and *, and cut at the semicolon.
    const std::string inputs = "\"" + out + "\" one \"two words\"  $HOME;`id` ';' *";
    char objects[256] = {};
    STARTDATA sd = startRecord(script.c_str(), inputs.c_str(), objects);
    ULONG session = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(&sd, &session, &pid), NO_ERROR);
    ASSERT_NE(pid, 0u);
    EXPECT_EQ(recordOf(out), "[one]\n[two words]\n[$HOME;`id`]\n[';']\n[*]\n");

    // Its own session, and not our child: nothing here to wait for, no zombie left.
    EXPECT_NE(::getsid(pid_t(pid)), ::getsid(0));
    // A result of 0 would mean a child still running; -1 with ECHILD means this process has no
    // children at all.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // Comes last because getsid needs the program alive: for a vanished process it returns -1,
    // which would pass the comparison above without proving anything.
    release(out, pid);
}

TEST_F(DosSession, ArgumentVectorKeepsBlanksAndQuotesOfOneArgument) {
    const std::string out = (dir / "b").string();
    const std::string cameraName = "evil\" name; $(rm -rf ~) `x`.jpg";
    PID pid = 0;
    ASSERT_EQ(DosStartProgram(script, {out, cameraName, ""}, &pid), NO_ERROR);
    EXPECT_EQ(recordOf(out), "[" + cameraName + "]\n[]\n");
    release(out, pid);
}

TEST_F(DosSession, ProgramFoundInPathWithoutAShell) {
    const std::string out = (dir / "c").string();
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    char objects[256] = {};
    const std::string inputs = out + " x";
    STARTDATA sd = startRecord("record args", inputs.c_str(), objects);
    PID pid = 0;
    APIRET rc = DosStartSession(&sd, nullptr, &pid);
    ::setenv("PATH", oldPath.c_str(), 1);
    // Checked after PATH is restored, since a failed ASSERT leaves the test at once and later
    // tests would inherit the changed PATH.
    ASSERT_EQ(rc, NO_ERROR);
    EXPECT_EQ(recordOf(out), "[x]\n");
    release(out, pid);
}

TEST_F(DosSession, MissingOrUnrunnableProgramsReportACode) {
    char objects[256] = {};
    const struct {
        std::string program;
        APIRET rc;
    } cases[] = {
        {(dir / "no such program").string(), ERROR_FILE_NOT_FOUND},
        {"no-such-program-anywhere", ERROR_FILE_NOT_FOUND},
        {"", ERROR_FILE_NOT_FOUND},
        {"   ", ERROR_FILE_NOT_FOUND},
        {dir.string(), ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        STARTDATA sd = startRecord(c.program.c_str(), "  a b", objects);
        // Starts at 7 so that the 0 expected below proves the call cleared it.
        PID pid = 7;
        EXPECT_EQ(DosStartSession(&sd, nullptr, &pid), c.rc) << c.program;
        EXPECT_EQ(pid, 0u);
        EXPECT_EQ(std::string(objects), c.program);
    }
    // A file without the execute bit is not run, nor handed to a shell.
    const std::string plain = (dir / "plain.sh").string();
    std::ofstream(plain) << "touch " << (dir / "ran").string() << "\n";
    EXPECT_EQ(DosStartProgram(plain, {}), ERROR_ACCESS_DENIED);
    // Executable but not a format the kernel runs: execve fails, and no shell steps in.
    fs::permissions(plain, fs::perms::owner_all);
    EXPECT_EQ(DosStartProgram(plain, {}), ERROR_BAD_EXE_FORMAT);
    EXPECT_FALSE(fs::exists(dir / "ran"));
    // The explicit length keeps the NUL inside the string. Passed on as a C string the argument
    // would shrink to "a", so it is refused instead.
    EXPECT_EQ(DosStartProgram(script, {std::string("a\0b", 3)}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosStartSession(nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

} // namespace
