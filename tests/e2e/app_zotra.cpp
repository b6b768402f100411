// The built program end to end: started in an empty directory, watched through its test report
// (ZOTRA_TEST_REPORT) and closed through its system menu (ZOTRA_TEST_CLOSE), then judged by the
// report, "ZOTRA.LOG" and "zotra.ini".

#include "AppTestSupport.h"
#include "IProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An unset ZOTRA_BIN becomes an empty string, since a std::string must not be built from a null
// pointer; the tests check for emptiness before they start anything.
std::string zotraBinary() {
    const char* bin = std::getenv("ZOTRA_BIN");
    return bin != nullptr ? bin : "";
}

// Runs argv with extra environment entries; the exit code, or -1 when it had to be killed.
int runProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               int timeoutSeconds = 60) {
    pid_t child = fork();
    if (child == 0) {
        // The entries are set after the fork, in the child, so the test process and its later runs
        // keep their own environment; the 1 replaces an inherited value.
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        // The array borrows the characters of argv, which stay alive until execvp replaces the
        // process, and it must end with a null pointer.
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp failed. _exit skips the exit handlers and unflushed output
        // copied from the test process, and 127 fails the callers' check for 0.
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child still runs, so the loop can watch the
        // deadline. A child that died of a signal also gives -1.
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

using Section = std::map<std::string, std::string>;

// Splits the report into sections of key=value lines. Keys before the first heading go under the
// empty name, a repeated key keeps its last value, and a line without an equals sign is skipped.
std::map<std::string, Section> readReport(const std::string& path) {
    std::map<std::string, Section> sections;
    std::istringstream in(appReadFile(path));
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            current = line.substr(1, line.size() - 2);
            sections[current]; // a section may hold no keys
            continue;
        }
        // The first equals sign splits the line, so a value may contain more of them; "status="
        // yields an empty value.
        auto equals = line.find('=');
        if (equals != std::string::npos)
            sections[current][line.substr(0, equals)] = line.substr(equals + 1);
    }
    return sections;
}

std::map<std::string, std::string> closingRun(const std::string& platform) {
    return {{"QT_QPA_PLATFORM", platform},
            {"ZOTRA_TEST_REPORT", "report.txt"},
            {"ZOTRA_TEST_CLOSE", "1"}};
}

void checkFirstRun(const std::vector<std::string>& command, const std::string& platform) {
    AppWorkingDirectory directory;
    ASSERT_EQ(runProgram(command, closingRun(platform)), 0);

    auto report = readReport("report.txt");
    // Checked with count, because the operator[] below would create a missing section and return
    // it empty.
    ASSERT_TRUE(report.count("shown") && report.count("ready"));
    Section& shown = report["shown"];
    EXPECT_EQ(shown["title"], "ZOTRA for OS/2");
    EXPECT_EQ(shown["visible"], "1");
    // The "shown" section describes the window while it is still loading, so the sixteen items
    // from 1050 to 1065 must be off; "ready" has some of them on.
    for (int item = 1050; item <= 1065; ++item)
        EXPECT_EQ(shown["item" + std::to_string(item)], "off") << item;
    EXPECT_EQ(shown["columns"], "5");
    EXPECT_EQ(shown["headings"], "Image,Name,Size,Date,Time");
    EXPECT_EQ(shown["progressVisible"], "1");
    EXPECT_EQ(shown["progressTicks"], "10");
    EXPECT_EQ(shown["status"], "Loading...");
    EXPECT_EQ(shown["queue"], "0");
    EXPECT_EQ(shown["debugWindow"], "1");
    EXPECT_EQ(shown["debugTitle"], "ZOTRA for OS/2 - Debug Log");
    EXPECT_EQ(shown["debugVisible"], "1");
    EXPECT_EQ(shown["checked1055"], "1");

    Section& ready = report["ready"];
    EXPECT_EQ(ready["status"], "");
    EXPECT_EQ(ready["item1050"], "on");
    EXPECT_EQ(ready["item1051"], "off");
    for (int item : {1053, 1054, 1055, 1056})
        EXPECT_EQ(ready["item" + std::to_string(item)], "on") << item;

    std::string log = appReadFile("ZOTRA.LOG");
    std::string header = "ZOTRA for OS/2, v1.0a (2026 December 21)\r\n\r\n"
                         "Debug information is logged to \"ZOTRA.LOG\"\r\nDebug log:\r\n\r\n";
    EXPECT_EQ(log.substr(0, header.size()), header);
    auto lines = appCrLfLines(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "running main application message loop"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "application ready to run; enabling menu bar"),
              lines.end());

    // The close stored the rectangle and that the debug window was open.
    EXPECT_EQ(appStoredRectangle("ZOTRA Main Window"), appRectangleFromText(ready["rect"]));
    IProfile profile("zotra.ini");
    EXPECT_EQ(profile.integerWithKey("debug", "ZOTRA Main Window"), 1);
    EXPECT_TRUE(profile.containsApplication("Debug Window"));
    EXPECT_FALSE(profile.containsApplication("Connection Settings"));

    // The next start restores the same rectangle.
    std::filesystem::remove("report.txt");
    // With the first report removed, the file read below can only come from this second run, which
    // starts from the settings the first one saved.
    ASSERT_EQ(runProgram(command, closingRun(platform)), 0);
    auto second = readReport("report.txt");
    EXPECT_EQ(second["shown"]["rect"], ready["rect"]);
}

TEST(AppZotra, FirstRunOffscreen) {
    ASSERT_FALSE(zotraBinary().empty()) << "ZOTRA_BIN is not set";
    checkFirstRun({zotraBinary()}, "offscreen");
}

TEST(AppZotra, FirstRunInARealWindowUnderXvfb) {
    ASSERT_FALSE(zotraBinary().empty()) << "ZOTRA_BIN is not set";
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null"), 0) << "xvfb-run is not installed";
    // With -a, xvfb-run picks a free display number, so a server already running does not get in
    // the way.
    checkFirstRun({"xvfb-run", "-a", zotraBinary()}, "xcb");
}

TEST(AppZotra, StoredCornersInReverseOrderRestoreTheSameRectangle) {
    ASSERT_FALSE(zotraBinary().empty()) << "ZOTRA_BIN is not set";
    AppWorkingDirectory directory;
    // Kept by hand: a comment and blanks around the names and "=".
    appWriteFile("zotra.ini",
                 "; my window\n[ ZOTRA Main Window ]\nx1 = 700\ny1= 500\nx2 =100\ny2\t=\t80\n"
                 "debug=0\n");
    ASSERT_EQ(runProgram({zotraBinary()}, closingRun("offscreen")), 0);
    auto report = readReport("report.txt");
    EXPECT_EQ(report["shown"]["rect"], "100 80 700 500");
    EXPECT_EQ(report["shown"]["debugWindow"], "0");
    EXPECT_FALSE(std::filesystem::exists("ZOTRA.LOG"));
    IProfile profile("zotra.ini");
    EXPECT_EQ(profile.integerWithKey("x1", "ZOTRA Main Window"), 100);
    EXPECT_EQ(profile.integerWithKey("y2", "ZOTRA Main Window"), 500);
    EXPECT_EQ(profile.integerWithKey("debug", "ZOTRA Main Window"), 0);
    EXPECT_EQ(appReadFile("zotra.ini").rfind("; my window\n", 0), 0u);
}

TEST(AppZotra, ASecondInstanceInTheSameDirectoryLeavesTheFirstOnesLogAlone) {
    ASSERT_FALSE(zotraBinary().empty()) << "ZOTRA_BIN is not set";
    AppWorkingDirectory directory;
    pid_t first = fork();
    // This must hold before the kill below: a failed fork gives -1, and kill with -1 addresses
    // every process the test may signal.
    ASSERT_GE(first, 0);
    if (first == 0) {
        // This instance is given no ZOTRA_TEST_CLOSE, so it keeps running until it is killed, and
        // no report name, so "report.txt" comes from the second instance.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(zotraBinary().c_str(), zotraBinary().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    auto firstLogReady = [] {
        auto lines = appCrLfLines(appReadFile("ZOTRA.LOG"));
        return std::find(lines.begin(), lines.end(),
                         "application ready to run; enabling menu bar") != lines.end();
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The loop ends on the log line or on the deadline. Which one it was is asserted only after
    // the kill, because an ASSERT that returned here would leave the first instance running.
    while (!firstLogReady() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string before = appReadFile("ZOTRA.LOG");

    EXPECT_EQ(runProgram({zotraBinary()}, closingRun("offscreen")), 0);
    auto report = readReport("report.txt");
    EXPECT_EQ(report["shown"]["debugFileLine"],
              "WARNING: could not open the debug file \"ZOTRA.LOG\"");
    const std::string after = appReadFile("ZOTRA.LOG");

    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    ASSERT_TRUE(firstLogReady()) << "the first instance never got going";
    // The first instance is idle by now: its log is exactly as it was, none of the second's lines
    // in it.
    EXPECT_EQ(after, before) << "the second instance wrote into the first one's log";
}

// Before 20.40 (major at most 20, minor below 40) the close ends the process right after
// saving; from 20.40 on, and for any major above 20, the main loop ends as usual.
TEST(AppZotra, TheCloseEndsTheProcessAtOnceOnlyBeforeSystemVersion20_40) {
    ASSERT_FALSE(zotraBinary().empty()) << "ZOTRA_BIN is not set";
    struct Case {
        const char* version;
        bool endsAtOnce;
    };
    // 20.39 and 20.40 sit on either side of the limit. 21.00 has a minor number below 40 but a
    // major above 20, so it fails a program that looks at the minor number alone.
    for (const Case& c : {Case{"20.30", true}, Case{"20.39", true}, Case{"20.40", false},
                          Case{"20.45", false}, Case{"21.00", false}}) {
        SCOPED_TRACE(c.version);
        AppWorkingDirectory directory;
        auto env = closingRun("offscreen");
        env["ZOTRA_SYSTEM_VERSION"] = c.version;
        EXPECT_EQ(runProgram({zotraBinary()}, env), 0);
        auto report = readReport("report.txt");
        // Proves that the run got as far as "ready", so a missing "loop-ended" means an early end
        // and not a failed start.
        EXPECT_EQ(report.count("ready"), 1u);
        EXPECT_EQ(report.count("loop-ended"), c.endsAtOnce ? 0u : 1u);
        IProfile profile("zotra.ini");
        EXPECT_TRUE(profile.containsApplication("ZOTRA Main Window"));
        EXPECT_EQ(profile.integerWithKey("debug", "ZOTRA Main Window"), 1);
    }
}

} // namespace
