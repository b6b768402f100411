// Event scripts: how a command line splits, the substitutions and what the started program
// really receives, with file names a camera could send.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "CameraRequest.h"
#include "Script.h"
#include "dispatch_fakes.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Tests splitting and replacement as plain string functions, then starts real programs and looks
// at the arguments that reached them. For the latter a fixture builds a scratch directory holding
// a small shell script, the recorder, which writes its arguments to a file. A test fills in the
// script settings, connects a scripted camera, posts requests and works them off with run(). It
// then compares the window's log lines, or the argument lists that runs() collects from the
// recorder's files. The after-connect setting has to be in place before connect(), which has
// already processed the connect request when it returns.
struct SplitCase {
    const char* name;
    std::string line, program, arguments;
};

class SplitCommandLine : public ::testing::TestWithParam<SplitCase> {};

// The first word is the program. Blanks before it are kept and put in front of the arguments,
// while the blanks that separate it from them are dropped: "  prog a" gives "prog" and "  a". A
// line of blanks has no program and is all arguments.
TEST_P(SplitCommandLine, ProgramAndArguments) {
    const ScriptCommandLine split = splitScriptCommandLine(GetParam().line);
    EXPECT_EQ(split.program, GetParam().program);
    EXPECT_EQ(split.arguments, GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLine,
    ::testing::Values(SplitCase{"OneWord", "prog", "prog", ""},
                      SplitCase{"Arguments", "prog a  b ", "prog", "a  b "},
                      SplitCase{"LeadingBlanksStay", "  prog a", "prog", "  a"},
                      SplitCase{"OneWordWithLeadingBlanks", " \tprog", "prog", " \t"},
                      SplitCase{"TabsSeparate", "prog\t\va\tb", "prog", "a\tb"},
                      SplitCase{"BlanksOnly", " \t\r\n", "", " \t\r\n"},
                      SplitCase{"Empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The search goes on behind the inserted text, so replacing "%s" by "%s%s" comes to an end. In
// "%%ss" the inner match is removed and the outer characters join to a new "%s", which stays.
TEST(ReplaceAll, EveryOccurrenceAndNoRescan) {
    EXPECT_EQ(replaceAll("a %s b %s", "%s", "X"), "a X b X");
    EXPECT_EQ(replaceAll("%s", "%s", "%s%s"), "%s%s");
    EXPECT_EQ(replaceAll("%%ss", "%s", ""), "%s");
}

// A program that writes its arguments, one a line after their count, into a file of its own.
class ScriptTest : public ::testing::Test {
protected:
    // Process id and test name keep tests that run side by side apart. Removing the directory
    // first clears what an earlier process with the same id may have left, since old ".done" files
    // would count as runs.
    ScriptTest() {
        root = fs::temp_directory_path() /
               ("dispatch-scripts-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "out");
        fs::create_directories(root / "transfer");
        recorder = (root / "record-args").string();
        // The shell's own process id, $$, gives each run its own file. It is written as ".tmp" and
        // renamed when complete, so runs() can't read half a list. The count comes first to tell
        // no argument from one empty argument.
        std::ofstream(recorder) << "#!/bin/sh\n"
                                   "out='"
                                << (root / "out").string()
                                << "'/run.$$\n"
                                   "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' "
                                   "\"$a\"; done; } > \"$out.tmp\"\n"
                                   "mv \"$out.tmp\" \"$out.done\"\n";
        fs::permissions(recorder, fs::perms::owner_all);
        ConnectionSettings& s = window.settings();
        s.autoDownloadThumbnails = 0;
        s.autoTransferImages = 0;
        // The slash at the end matters: the expected paths are built as directory plus name, with
        // nothing put between.
        s.directory = (root / "transfer").string() + "/";
        camera = std::make_unique<ScriptedCamera>(&window);
        // Run from the scratch directory, so a stray shell would leave its traces there.
        previous = fs::current_path();
        fs::current_path(root);
    }
    // Leaves the scratch directory before deleting it, so that later tests in this process have a
    // valid current directory.
    ~ScriptTest() override {
        fs::current_path(previous);
        fs::remove_all(root);
    }

    void run() {
        QueueDrain drain(*camera, window);
        drain.run();
    }

    // A failed ASSERT_TRUE returns from this helper only; the calling test carries on.
    void connect(std::vector<std::string> names) {
        camera->imageNames = std::move(names);
        camera->postRequest(connectRequest, 0);
        run();
        ASSERT_TRUE(camera->connected);
    }

    // Waits for count runs of the recorder and returns their argument lists, sorted.
    std::vector<Args> runs(std::size_t count) {
        // After the deadline the lists found so far are returned, so a missing run shows as a
        // failed comparison and not as a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::vector<Args> found;
        while (std::chrono::steady_clock::now() < deadline) {
            // Each pass reads the whole directory again; without clearing, runs seen earlier would
            // be counted twice.
            found.clear();
            for (const auto& entry : fs::directory_iterator(root / "out")) {
                if (entry.path().extension() != ".done")
                    continue;
                std::ifstream in(entry.path());
                std::string line;
                std::getline(in, line);
                Args args;
                // Stops after the announced number of lines. An argument with a line break in it
                // would be cut short here, so the recorder suits names without one.
                for (int n = std::stoi(line); n > 0 && std::getline(in, line); --n)
                    args.push_back(line);
                found.push_back(args);
            }
            if (found.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Neither the directory listing nor the end of the programs has a fixed order, so callers
        // must give their expected lists sorted too.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path root, previous;
    std::string recorder;
    RecordingWindow window;
    // Declared after window and so destroyed before it, as the camera is built with a pointer to
    // the window.
    std::unique_ptr<ScriptedCamera> camera;
};

// Each name must arrive whole in two arguments, without word splitting, wildcard expansion or
// quote removal. "%s.JPG" and "%i" also show that substituted text is not searched for
// placeholders again.
TEST_F(ScriptTest, AfterTransferGetsTheTargetPathAsOneArgumentWhateverTheName) {
    // Names a camera could send that stay inside the transfer directory, shell syntax included.
    const std::vector<std::string> names = {"DCP 0001.JPG",  "A;touch PWNED", "$(touch PWNED)",
                                            "`touch PWNED`", "\"Q\" R.JPG",   "*",
                                            "-rf",           "%s.JPG",        "%i",
                                            "' '.JPG",       "   LEAD"};
    ConnectionSettings& s = window.settings();
    s.scriptAfterTransfer = 1;
    // "%s" twice, once inside the user's own quotes.
    s.scriptAfterTransferName = recorder + " --file %s \"--again=%s\"";
    connect(names);
    for (std::uint32_t number : objectNumbers(window))
        camera->postRequest(transferRequest, number);
    run();
    std::vector<Args> expected;
    for (const std::string& name : names)
        expected.push_back({"--file", s.directory + name, "--again=" + s.directory + name});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(runs(names.size()), expected);
    // The current directory is root, so a shell running "touch PWNED" would leave the file there;
    // the transfer directory is checked as well.
    EXPECT_FALSE(fs::exists(root / "PWNED"));
    EXPECT_FALSE(fs::exists(root / "transfer" / "PWNED"));
    EXPECT_EQ(window.countLines("==> rc == 0"), static_cast<int>(names.size()));
}

// The log shows the argument text after substitution but before it is split into single arguments.
// The two blanks behind the program are gone, as in the splitting cases.
TEST_F(ScriptTest, TheLogShowsProgramAndSubstitutedArguments) {
    ConnectionSettings& s = window.settings();
    s.scriptAfterTransfer = 1;
    s.scriptAfterTransferName = recorder + "  %s x";
    connect({"ONE.JPG"});
    camera->postRequest(transferRequest, objectNumbers(window)[0]);
    run();
    EXPECT_TRUE(
        window.hasLine("==> starting \"" + recorder + "\" with \"" + s.directory + "ONE.JPG x\""));
    EXPECT_EQ(runs(1), (std::vector<Args>{{s.directory + "ONE.JPG", "x"}}));
}

TEST_F(ScriptTest, TheDirectorysBackslashesReachTheProgramAsSlashes) {
    ConnectionSettings& s = window.settings();
    const std::string native = s.directory;
    s.directory = (root / "transfer").string() + "\\";
    s.scriptAfterTransfer = 1;
    s.scriptAfterTransferName = recorder + " %s";
    connect({"ONE.JPG"});
    camera->postRequest(transferRequest, objectNumbers(window)[0]);
    run();
    EXPECT_EQ(runs(1), (std::vector<Args>{{native + "ONE.JPG"}}));
}

// These names hold a separator or a control character, or are a dot directory. The log is enough
// to check here, as a start is logged.
TEST_F(ScriptTest, NamesThatLeaveTheDirectoryStartNoScript) {
    ConnectionSettings& s = window.settings();
    s.scriptAfterTransfer = 1;
    s.scriptAfterTransferName = recorder + " %s";
    connect({"../UP.JPG", "a/b", "a\\b", "..", ".", "TAB\tNAME", "NL\nNAME"});
    for (std::uint32_t number : objectNumbers(window))
        camera->postRequest(transferRequest, number);
    run();
    EXPECT_EQ(window.countLinesStartingWith("==> starting"), 0);
}

// The program is looked for under the literal name "%s", which doesn't exist in the scratch
// directory, and the start ends with code 2. The image name "EVIL" must not appear as the program.
TEST_F(ScriptTest, TheProgramWordIsNeverSubstituted) {
    ConnectionSettings& s = window.settings();
    s.scriptAfterTransfer = 1;
    s.scriptAfterTransferName = "%s --x";
    connect({"EVIL"});
    camera->postRequest(transferRequest, objectNumbers(window)[0]);
    run();
    EXPECT_TRUE(window.hasLine("==> starting \"%s\" with \"--x\""));
    EXPECT_TRUE(window.hasLine("==> rc == 2"));
}

TEST_F(ScriptTest, AfterConnectGetsTheImageCount) {
    ConnectionSettings& s = window.settings();
    s.scriptAfterConnecting = 1;
    s.scriptAfterConnectingName = recorder + " %i images %i";
    connect({"A", "B", "C"});
    EXPECT_EQ(runs(1), (std::vector<Args>{{"3", "images", "3"}}));
}

// This event has neither a file nor a count to insert, so both placeholders reach the program as
// typed.
TEST_F(ScriptTest, DisconnectScriptRunsUnchanged) {
    ConnectionSettings& s = window.settings();
    s.scriptDisconnect = 1;
    s.scriptDisconnectName = recorder + " %s %i";
    connect({"A"});
    camera->postRequest(disconnectRequest, 0);
    run();
    EXPECT_EQ(runs(1), (std::vector<Args>{{"%s", "%i"}}));
}

// Deleting A leaves B, so only the first script starts. The failed deletion of B starts none, and
// the count stays at 1. The repeated one succeeds and starts both scripts, which makes three runs;
// the "empty" script keeps its "%s" as typed.
TEST_F(ScriptTest, NoMoreImagesRunsOnlyAfterTheLastSuccessfulDeletion) {
    ConnectionSettings& s = window.settings();
    s.scriptAfterDelete = 1;
    s.scriptAfterDeleteName = recorder + " deleted %s";
    s.scriptNoMoreImages = 1;
    s.scriptNoMoreImagesName = recorder + " empty %s";
    connect({"A", "B"});
    const std::vector<std::uint32_t> numbers = objectNumbers(window);
    camera->postRequest(deleteRequest, numbers[0]);
    run();
    camera->failing = {"deleteImage"};
    camera->postRequest(deleteRequest, numbers[1]);
    run();
    EXPECT_EQ(window.countLinesStartingWith("==> starting"), 1);
    camera->failing.clear();
    camera->postRequest(deleteRequest, numbers[1]);
    run();
    EXPECT_EQ(runs(3), (std::vector<Args>{{"deleted", s.directory + "A"},
                                          {"deleted", s.directory + "B"},
                                          {"empty", "%s"}}));
}

// Both events are switched on without a command line being set, and neither may log a start.
TEST_F(ScriptTest, EmptyCommandLinesStartNothing) {
    ConnectionSettings& s = window.settings();
    s.scriptAfterConnecting = 1;
    s.scriptDisconnect = 1;
    connect({"A"});
    camera->postRequest(disconnectRequest, 0);
    run();
    EXPECT_EQ(window.countLinesStartingWith("==> starting"), 0);
}

// Calls runScript() directly, without a camera. The line splits into an empty program and all
// blanks as arguments; the failure shows up as a code in the log and not as a status text.
TEST_F(ScriptTest, BlanksOnlyAreHandedOverAndOnlyTheCodeIsLogged) {
    runScript(&window, " \t ");
    EXPECT_TRUE(window.hasLine("==> starting \"\" with \" \t \""));
    EXPECT_TRUE(window.hasLine("==> rc == 2"));
    EXPECT_TRUE(window.statusTexts().empty());
}

} // namespace
