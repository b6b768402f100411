// The profile: verbatim round trips, a file kept by hand, the profile error, and saves that never
// leave a broken file behind.

#include "FileReplacements.h"
#include "IException.h"
#include "IProfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ClasslibProfile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/classlib_profile_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        file = (dir / "zotra.ini").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Reads the raw bytes without going through IProfile, so tests can check what is really on
    // disk.
    std::string read() const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Replaces the whole file behind the back of any open IProfile, as a text editor would.
    void write(const std::string& text) const {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }

    std::set<std::string> namesInDirectory() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Runs the action in a child process and gives its exit code (-1 for a signal).
    static int inChild(const std::function<int()>& action) {
        pid_t child = ::fork();
        if (child == 0)
            ::_exit(action());
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child)
            return -2;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    std::string file;
};

TEST_F(ClasslibProfile, TextsAndIntegersComeBackVerbatimAfterReopening) {
    struct Case {
        const char* key;
        std::string value;
        std::string readBack;
    };
    // Blanks after "=" are not part of a value, so a value cannot begin with them.
    const Case texts[] = {
        {"Directory", "C:\\PICTURES\\", "C:\\PICTURES\\"},
        {"Script After Transfer Name", "cmd /c copy %s d:\\x = y", "cmd /c copy %s d:\\x = y"},
        {"Leading", "   three blanks first", "three blanks first"},
        {"Trailing", "blank last ", "blank last "},
        {"Equals", "=a==b=", "=a==b="},
        {"Empty", "", ""},
        {"Key With Blanks", "[not a section]", "[not a section]"}};
    const std::pair<const char*, long> integers[] = {
        {"x1", 0}, {"y1", -25}, {"BAUD Rate", 115200}, {"big", 2147483647L}, {"low", -2147483648L}};
    IProfile mine(file.c_str());
    mine.setDefaultApplicationName("Connection Settings");
    for (const Case& c : texts)
        mine.addOrReplaceElementWithKey(c.key, c.value);
    for (auto [key, value] : integers)
        mine.addOrReplaceElementWithKey(key, value, "ZOTRA Main Window");
    mine.addOrReplaceElementWithKey("x1", 7L, "ZOTRA Main Window"); // replaced in place
    IProfile again(file.c_str());
    ASSERT_TRUE(again.containsApplication("Connection Settings"));
    for (const Case& c : texts) {
        EXPECT_EQ(again.elementWithKey(c.key, "Connection Settings"), c.readBack) << c.key;
        EXPECT_EQ(mine.elementWithKey(c.key, "Connection Settings"), c.readBack) << c.key;
    }
    for (auto [key, value] : integers)
        EXPECT_EQ(again.integerWithKey(key, "ZOTRA Main Window"),
                  std::string(key) == "x1" ? 7 : value)
            << key;
    EXPECT_NE(read().find("[ZOTRA Main Window]\nx1=7\n"), std::string::npos) << read();
    EXPECT_NE(read().find("Leading=three blanks first\n"), std::string::npos);
}

TEST_F(ClasslibProfile, CopiesShareTheFileButNotTheDefaultApplication) {
    IProfile first(file.c_str());
    first.setDefaultApplicationName("Connection Settings");
    // The copy brings its own default application, so changing it must not redirect what first
    // writes without naming one.
    IProfile copy = first;
    copy.setDefaultApplicationName("Debug Window");
    copy.addOrReplaceElementWithKey("x1", 3L);
    first.addOrReplaceElementWithKey("COM Port", 2L);
    EXPECT_EQ(first.integerWithKey("x1", "Debug Window"), 3);
    // A new IProfile reads from disk, so this shows that both writes were saved and not just held
    // in memory that the copies share.
    EXPECT_EQ(IProfile(file.c_str()).integerWithKey("COM Port", "Connection Settings"), 2);
    EXPECT_EQ(IProfile(file.c_str()).integerWithKey("x1", "Debug Window"), 3);
}

TEST_F(ClasslibProfile, MissingKeysAndBadNumbersRaiseTheProfileError) {
    write("[Debug Window]\nx1=12\ny1= -5 \nx2=abc\ny2=\nz=3x\nw=4 4\n");
    IProfile profile(file.c_str());
    profile.setDefaultApplicationName("Debug Window");
    EXPECT_EQ(profile.integerWithKey("x1"), 12);
    EXPECT_EQ(profile.integerWithKey("y1"), -5); // blanks around a number are not part of it
    for (const char* key : {"x2", "y2", "z", "w", "missing"})
        EXPECT_THROW(profile.integerWithKey(key), IAccessError) << key;
    EXPECT_THROW(profile.elementWithKey("missing"), IAccessError);
    EXPECT_THROW(profile.elementWithKey("x1", "No Such Application"), IAccessError);
    EXPECT_FALSE(profile.containsKeyName("missing"));
    EXPECT_TRUE(profile.containsKeyName("x2"));
    // The profile error is a class library exception with a text.
    try {
        profile.integerWithKey("missing");
    } catch (const IException& error) {
        EXPECT_NE(error.text(0).find("missing"), std::string::npos);
    }
}

TEST_F(ClasslibProfile, AHandKeptFileReadsWithoutTheBlanksAroundNamesAndEquals) {
    write("; kept by hand\n"
          "[ Connection Settings ]\n"
          "Timeout = 5\n"
          "\tCOM Port\t=\t2\n"
          "  Directory =  C:\\PICTURES\\ \n"
          "Script After Transfer Name= cmd /c copy %s d:\\x = y\n"
          "Camera Type=3  \n");
    IProfile profile(file.c_str());
    profile.setDefaultApplicationName("Connection Settings");
    ASSERT_TRUE(profile.containsApplication("Connection Settings"));
    const std::pair<const char*, const char*> texts[] = {
        {"Timeout", "5"},
        {"COM Port", "2"},
        {"Directory", "C:\\PICTURES\\ "}, // a value's own trailing blank stays
        {"Script After Transfer Name", "cmd /c copy %s d:\\x = y"},
        {"Camera Type", "3  "}};
    for (auto [key, value] : texts) {
        ASSERT_TRUE(profile.containsKeyName(key)) << key;
        EXPECT_EQ(profile.elementWithKey(key), value) << key;
    }
    EXPECT_EQ(profile.integerWithKey("Timeout"), 5);
    EXPECT_EQ(profile.integerWithKey("Camera Type"), 3);

    // Written back in the program's own form; the comment stays where it was.
    profile.addOrReplaceElementWithKey("Timeout", 7L);
    EXPECT_EQ(read(), "; kept by hand\n"
                      "[Connection Settings]\n"
                      "Timeout=7\n"
                      "COM Port=2\n"
                      "Directory=C:\\PICTURES\\ \n"
                      "Script After Transfer Name=cmd /c copy %s d:\\x = y\n"
                      "Camera Type=3  \n");
}

TEST_F(ClasslibProfile, CommentsAndLinesItDoesNotUnderstandAreSkippedAndKept) {
    struct Case {
        const char* what;
        std::string before;
        const char* application; // written with the key "k" and the value 1
        std::string after;
    };
    const Case cases[] = {
        {"comments of both kinds", "; first\n# second\n[A]\n  ; indented\nx=1\n", "A",
         "; first\n# second\n[A]\n  ; indented\nx=1\nk=1\n"},
        {"a key before any section", "key=before any section\n", "New",
         "key=before any section\n\n[New]\nk=1\n"},
        {"an unclosed section and what follows it", "[A]\nx=1\n[Open section\ny=2\n", "A",
         "[A]\nx=1\nk=1\n[Open section\ny=2\n"},
        {"words without \"=\"", "[A]\njust words\n", "A", "[A]\nk=1\njust words\n"},
        {"a comment that heads the next section", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A",
         "[A]\nx=1\nk=1\n\n; about B\n[B]\ny=2\n"},
        {"a line that is only \"=\"", "[A]\n=\nx=1\n", "A", "[A]\n=\nx=1\nk=1\n"},
    };
    for (const Case& c : cases) {
        write(c.before);
        IProfile profile(file.c_str());
        EXPECT_FALSE(profile.containsKeyName("y", "A")) << c.what;
        EXPECT_FALSE(profile.containsKeyName("y", "Open section")) << c.what;
        EXPECT_FALSE(profile.containsApplication("Open section")) << c.what;
        EXPECT_FALSE(profile.containsKeyName("", "A")) << c.what;
        profile.addOrReplaceElementWithKey("k", 1L, c.application);
        EXPECT_EQ(read(), c.after) << c.what;
        EXPECT_EQ(IProfile(file.c_str()).integerWithKey("k", c.application), 1) << c.what;
    }
}

TEST_F(ClasslibProfile, ASectionThatAppearsTwiceIsReadAndWrittenInTheFirst) {
    write("[A]\nx=1\n[B]\ny=1\n[A]\nx=2\nz=3\n");
    IProfile profile(file.c_str());
    EXPECT_EQ(profile.integerWithKey("x", "A"), 1);
    EXPECT_FALSE(profile.containsKeyName("z", "A"));
    profile.addOrReplaceElementWithKey("x", 5L, "A");
    EXPECT_EQ(profile.integerWithKey("x", "A"), 5);
    EXPECT_EQ(IProfile(file.c_str()).integerWithKey("x", "A"), 5);
    EXPECT_EQ(read(), "[A]\nx=5\n[B]\ny=1\n[A]\nx=2\nz=3\n");
}

TEST_F(ClasslibProfile, WhatTheFileCouldNotHoldIsRefusedBeforeWriting) {
    IProfile profile(file.c_str());
    profile.addOrReplaceElementWithKey("kept", 1L, "A");
    const std::string before = read();
    EXPECT_THROW(profile.addOrReplaceElementWithKey("k", std::string("two\nlines"), "A"),
                 IAccessError);
    EXPECT_THROW(profile.addOrReplaceElementWithKey("a=b", 1L, "A"), IAccessError);
    EXPECT_THROW(profile.addOrReplaceElementWithKey("k", 1L, "bad]name"), IAccessError);
    // Names a reading would take differently: blanks at either end, a comment's first character.
    for (const char* key : {" k", "k ", ";k", "#k", "[k"})
        EXPECT_THROW(profile.addOrReplaceElementWithKey(key, 1L, "A"), IAccessError) << key;
    for (const char* application : {" A", "A\t"})
        EXPECT_THROW(profile.addOrReplaceElementWithKey("k", 1L, application), IAccessError)
            << application;
    EXPECT_EQ(read(), before);
    EXPECT_FALSE(profile.containsKeyName("k", "A"));
}

TEST_F(ClasslibProfile, AProfileThatCannotBeWrittenRaisesAndKeepsTheOldFile) {
    {
        IProfile profile(file.c_str());
        profile.addOrReplaceElementWithKey("x1", 1L, "A");
    }
    const std::string before = read();
    IProfile profile(file.c_str());
    // No room to write (a full disk): the file size limit makes every write fail.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ kills the process. Ignored, it lets the write return an error instead,
    // which the profile can turn into an exception.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Only the soft limit is lowered. With the hard limit unchanged, the process may raise it
    // again afterwards.
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The result is kept in a flag and checked once the limit is lifted, since until then the
    // limit applies to every file this process writes, test output included.
    bool raised = false;
    try {
        profile.addOrReplaceElementWithKey("long", std::string(4096, 'v'), "A");
    } catch (const IAccessError&) {
        raised = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(raised);
    EXPECT_EQ(read(), before);
    EXPECT_FALSE(profile.containsKeyName("long", "A")); // the profile in memory stays too
    // A directory that is not there: no temporary file can be made beside the profile.
    IProfile nowhere((dir / "gone" / "zotra.ini").c_str());
    // Opening a profile in a missing directory raises nothing; the error comes with the first
    // write.
    EXPECT_THROW(nowhere.addOrReplaceElementWithKey("x1", 1L, "A"), IAccessError);
    // Only the profile itself is left in the directory: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ClasslibProfile, AWriteKeepsWhatOthersWroteToTheFileSinceItWasRead) {
    write("[Connection Settings]\nCOM Port=1\n");
    IProfile mine(file.c_str());
    // A second instance saves, then the user adds a section by hand.
    IProfile other(file.c_str());
    other.addOrReplaceElementWithKey("Camera Type", 3L, "Connection Settings");
    other.addOrReplaceElementWithKey("x1", 5L, "Options Window");
    write(read() + "\n[By Hand]\nnote =  kept as typed \n");

    mine.addOrReplaceElementWithKey("x1", 40L, "ZOTRA Main Window");
    mine.deleteElementWithKey("COM Port", "Connection Settings");

    IProfile after(file.c_str());
    EXPECT_FALSE(after.containsKeyName("COM Port", "Connection Settings"));
    EXPECT_EQ(after.integerWithKey("Camera Type", "Connection Settings"), 3);
    EXPECT_EQ(after.integerWithKey("x1", "Options Window"), 5);
    EXPECT_EQ(after.elementWithKey("note", "By Hand"), "kept as typed ");
    EXPECT_EQ(after.integerWithKey("x1", "ZOTRA Main Window"), 40);
    // The writer's own view is the file it wrote.
    EXPECT_EQ(mine.integerWithKey("x1", "Options Window"), 5);
    EXPECT_EQ(mine.elementWithKey("note", "By Hand"), "kept as typed ");
}

TEST_F(ClasslibProfile, TwoProcessesWritingAtOnceLoseNoKey) {
    write("[Shared]\nstart=1\n");
    // Serves as a starting signal. No byte is ever sent: a child's read returns 0 once every write
    // end is closed, which happens when the parent closes its own.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    constexpr int keysEach = 60;
    pid_t children[2];
    for (int n = 0; n < 2; ++n) {
        children[n] = ::fork();
        ASSERT_GE(children[n], 0);
        // The child first closes its copy of the write end. If it kept it, the end of the pipe
        // would never come and the children would wait forever.
        if (children[n] == 0) {
            ::close(go[1]);
            IProfile profile(file.c_str()); // both read the file before either writes
            char byte;
            // Exit codes tell the parent what went wrong: 3 for a failed start signal, 2 for an
            // exception while writing. _exit leaves without running the test program's own cleanup
            // in the child.
            if (::read(go[0], &byte, 1) != 0)
                ::_exit(3);
            try {
                // The children use the same key names in different sections, so each save rewrites
                // a file that the other is changing too. Reading and replacing must be one step
                // between processes, or a save would drop the other's latest key.
                const std::string application = "Instance " + std::to_string(n);
                for (int key = 0; key < keysEach; ++key)
                    profile.addOrReplaceElementWithKey(("k" + std::to_string(key)).c_str(),
                                                       static_cast<long>(key), application.c_str());
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
    }
    ::close(go[0]);
    ::close(go[1]); // both start now
    // Both children are waited for before the file is read. A child killed by a signal has no exit
    // code, hence the check before it is used.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // All 120 new keys and the one from the start have to be there.
    IProfile after(file.c_str());
    EXPECT_EQ(after.integerWithKey("start", "Shared"), 1);
    for (int n = 0; n < 2; ++n)
        for (int key = 0; key < keysEach; ++key)
            EXPECT_TRUE(after.containsKeyName(("k" + std::to_string(key)).c_str(),
                                              ("Instance " + std::to_string(n)).c_str()))
                << n << " " << key;
}

TEST_F(ClasslibProfile, ABatchOfWritesReplacesTheFileOnceAndKeepsTheRest) {
    write("[Connection Settings]\nHand Key=x\n");
    IProfile profile(file.c_str());
    // Saved after profile has read the file, so the batch has to pick this up when it commits.
    IProfile(file.c_str()).addOrReplaceElementWithKey("x1", 3L, "Debug Window");
    // Counts how often the file is replaced while the block runs; 40 separate saves would show up
    // as 40.
    const int replacements = fileReplacementsDuring(dir, "zotra.ini", [&] {
        IProfile::Batch batch(profile);
        for (int key = 0; key < 40; ++key)
            profile.addOrReplaceElementWithKey(("k" + std::to_string(key)).c_str(),
                                               static_cast<long>(key), "Connection Settings");
        EXPECT_EQ(profile.integerWithKey("k39", "Connection Settings"), 39); // seen at once
        // A second reader still finds the old file, as nothing reaches the disk before the commit.
        EXPECT_EQ(IProfile(file.c_str()).containsKeyName("k0", "Connection Settings"), false);
        batch.commit();
    });
    EXPECT_EQ(replacements, 1);
    IProfile after(file.c_str());
    EXPECT_EQ(after.elementWithKey("Hand Key", "Connection Settings"), "x");
    EXPECT_EQ(after.integerWithKey("x1", "Debug Window"), 3);
    EXPECT_EQ(after.integerWithKey("k0", "Connection Settings"), 0);
    EXPECT_EQ(after.integerWithKey("k39", "Connection Settings"), 39);

    // A batch given up on the way writes nothing and leaves the profile as it was.
    const std::string before = read();
    {
        // The batch is destroyed at the end of this block without a commit, which has to undo the
        // change in memory as well.
        IProfile::Batch batch(profile);
        profile.addOrReplaceElementWithKey("abandoned", 1L, "Connection Settings");
    }
    EXPECT_EQ(read(), before);
    EXPECT_FALSE(profile.containsKeyName("abandoned", "Connection Settings"));
}

TEST_F(ClasslibProfile, ASaveCutOffByAKilledProcessLeavesTheOldFile) {
    {
        IProfile profile(file.c_str());
        profile.addOrReplaceElementWithKey("x1", 10L, "ZOTRA Main Window");
        profile.addOrReplaceElementWithKey("debug", 1L, "ZOTRA Main Window");
    }
    const std::string before = read();
    // The old content fits under the 1024-byte limit set below, so it is the huge value that
    // crosses it.
    ASSERT_LT(before.size(), 1024u);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The kernel kills this process (SIGXFSZ) in the middle of writing the new profile.
        rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // With the default action, crossing the limit ends the process on the spot, without
        // exceptions or destructors. The limit is set in the child alone and never needs to be
        // restored.
        std::signal(SIGXFSZ, SIG_DFL);
        IProfile profile(file.c_str());
        // 1 << 20 is 1048576 bytes, far past the limit, so the write cannot finish.
        profile.addOrReplaceElementWithKey("huge", std::string(1 << 20, 'x'), "ZOTRA Main Window");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Had the save gone through or raised an error, the child would not have died of a signal;
    // this makes sure the cut really happened.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // This holds only if the new text is written somewhere else first and takes the profile's
    // place once it is complete. Writing over the old file would leave it cut off here.
    EXPECT_EQ(read(), before);
    IProfile after(file.c_str());
    EXPECT_EQ(after.integerWithKey("x1", "ZOTRA Main Window"), 10);
    EXPECT_FALSE(after.containsKeyName("huge", "ZOTRA Main Window"));
}

TEST_F(ClasslibProfile, AWriteThroughASymbolicLinkReachesItsTargetAndKeepsTheLink) {
    struct Case {
        const char* what;
        std::function<fs::path()> makeLink; // gives the file the writes must reach
    };
    const Case cases[] = {
        {"a relative link to an existing file",
         [&] {
             fs::create_directory(dir / "real");
             std::ofstream(dir / "real" / "zotra.ini") << "[A]\nold=1\n";
             fs::create_symlink("real/zotra.ini", file);
             return dir / "real" / "zotra.ini";
         }},
        {"an absolute link to a file not there yet",
         [&] {
             fs::create_directory(dir / "elsewhere");
             fs::create_symlink(dir / "elsewhere" / "settings.ini", file);
             return dir / "elsewhere" / "settings.ini";
         }},
        {"a link to a link",
         [&] {
             fs::create_directory(dir / "real");
             std::ofstream(dir / "real" / "zotra.ini") << "[A]\nold=1\n";
             fs::create_symlink("real/zotra.ini", dir / "middle.ini");
             fs::create_symlink("middle.ini", file);
             return dir / "real" / "zotra.ini";
         }},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        const fs::path target = c.makeLink();
        const std::set<std::string> linkDirectory = namesInDirectory();
        IProfile profile(file.c_str());
        profile.addOrReplaceElementWithKey("first", 1L, "A");
        profile.addOrReplaceElementWithKey("second", 2L, "A"); // a later save reaches it too
        EXPECT_TRUE(fs::is_symlink(file)) << c.what;
        EXPECT_EQ(namesInDirectory(), linkDirectory) << c.what;
        IProfile reached(target.c_str());
        EXPECT_EQ(reached.integerWithKey("first", "A"), 1) << c.what;
        EXPECT_EQ(reached.integerWithKey("second", "A"), 2) << c.what;
        EXPECT_EQ(
            std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()),
            1)
            << c.what << ": only the target itself is beside it";
    }
}

TEST_F(ClasslibProfile, AProfileInADirectoryNobodyMayWriteIsWrittenInPlace) {
    write("[A]\nx=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    const int rc = inChild([&] {
        // Root creates files in any directory: the writer runs as an ordinary user.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 10;
        const std::string probe = (dir / "probe").string();
        if (::open(probe.c_str(), O_CREAT | O_WRONLY, 0600) >= 0 || errno != EACCES)
            return 11; // the directory would take a temporary file after all
        try {
            IProfile profile(file.c_str());
            profile.addOrReplaceElementWithKey("y", 2L, "A");
            profile.deleteElementWithKey("x", "A"); // shorter than before
            if (profile.integerWithKey("y", "A") != 2)
                return 12;
            // A write that fails part-way puts the previous text back.
            rlimit tiny{64, 64};
            std::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &tiny) != 0)
                return 13;
            try {
                profile.addOrReplaceElementWithKey("long", std::string(4096, 'v'), "A");
                return 14;
            } catch (const IAccessError&) {
            }
            return profile.containsKeyName("long", "A") ? 15 : 0;
        } catch (const IAccessError&) {
            return 16;
        }
    });
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(read(), "[A]\ny=2\n");
    EXPECT_EQ(namesInDirectory(), std::set<std::string>{"zotra.ini"});
}

TEST_F(ClasslibProfile, AWriteRemovesWhatKilledWritesOfThisProfileLeftBehind) {
    write("[A]\nx=1\n");
    // Files of others that only look alike stay.
    const std::set<std::string> others = {"zotra.ini", "zotra.ini.backup", "other.ini.Ab12Cd",
                                          "other.ini.Ab12Cd.tmp"};
    for (const std::string& name : others)
        if (name != "zotra.ini")
            std::ofstream(dir / name) << "[B]\ny=2\n";
    constexpr int kills = 3;
    for (int n = 0; n < kills; ++n) {
        // The kernel kills the writer (SIGXFSZ) in the middle of its temporary file.
        EXPECT_EQ(inChild([&] {
                      rlimit limit{1024, 1024};
                      ::setrlimit(RLIMIT_FSIZE, &limit);
                      std::signal(SIGXFSZ, SIG_DFL);
                      IProfile(file.c_str())
                          .addOrReplaceElementWithKey("huge", std::string(1 << 20, 'x'), "A");
                      return 0;
                  }),
                  -1);
    }
    ASSERT_GT(namesInDirectory().size(), others.size()) << "the kills left nothing";
    IProfile(file.c_str()).addOrReplaceElementWithKey("y", 2L, "A");
    EXPECT_EQ(namesInDirectory(), others);
    EXPECT_EQ(read(), "[A]\nx=1\ny=2\n");
}

} // namespace
