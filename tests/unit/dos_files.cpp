// Files: open actions, reads and writes, flushing, deletion, path information, bad handles.

#include "Dos.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the OS/2 style Dos calls on real files, on a Linux device and on a device double held in
// memory, and checks return codes, output values and what is on disk afterwards. The file tests
// share a fixture that gives each test its own directory and reads files back through standard
// streams, so a result doesn't depend on the calls under test. DosOpen hands out the handle that
// the other calls take, and closing it ends both the handle and its claim on the file. The double
// has to be registered under a name before that name is opened, and is removed by name at the end.
constexpr ULONG createOrReplace = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;
// The low four bits of an open action say what happens to an existing file, the next four what
// happens to a missing one. Failing is the zero value in both, so the FAIL names add no bits and
// only make the choice readable.
constexpr ULONG createOrFail = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS;
constexpr ULONG openOnly = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
// Made up of 0x2000, 0x0100, 0x0020 and 0x0001, in that order.
constexpr ULONG writeMode = 0x2121; // fail on error, sequential, deny write, write only
constexpr ULONG readMode =
    OPEN_FLAGS_FAIL_ON_ERROR | OPEN_FLAGS_SEQUENTIAL | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY;

struct DosFiles : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal. If it fails, the fatal assertion in SetUp keeps the test
        // body from running.
        char pattern[] = "/tmp/dos_files_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // A missing file gives an empty string as well, so tests ask fs::exists where absence matters.
    static std::string contents(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call. Existing contents are replaced.
    static void put(const std::string& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
};

// Each row gives the state before the open, the actions, and the code, action and contents
// expected afterwards. For failing rows the action is not compared, and the handle must come back
// as NULLHANDLE.
TEST_F(DosFiles, EachOpenActionWithItsCodes) {
    const struct {
        const char* what;
        bool exists;
        ULONG actions;
        APIRET rc;
        ULONG action;
        const char* after; // file contents afterwards, null when there is no file
    } cases[] = {
        {"create, new", false, createOrFail, NO_ERROR, FILE_CREATED, ""},
        {"create, exists", true, createOrFail, ERROR_OPEN_FAILED, 0, "old"},
        {"create or replace, new", false, createOrReplace, NO_ERROR, FILE_CREATED, ""},
        {"create or replace, exists", true, createOrReplace, NO_ERROR, FILE_TRUNCATED, ""},
        {"open, exists", true, openOnly | 0, NO_ERROR, FILE_EXISTED, "old"},
        {"open, new", false, openOnly, ERROR_OPEN_FAILED, 0, nullptr},
        {"create or open, exists", true, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
         NO_ERROR, FILE_EXISTED, "old"},
        {"replace only, new", false, OPEN_ACTION_REPLACE_IF_EXISTS, ERROR_OPEN_FAILED, 0, nullptr},
    };
    for (const auto& c : cases) {
        const std::string p = path("f");
        // The rows share one file name, so what the previous row left has to go first.
        fs::remove(p);
        if (c.exists)
            put(p, "old");
        // Starts as neither null nor a handle from DosOpen, so the check after a failed open
        // proves that the call stored NULLHANDLE.
        HFILE hf = 99;
        ULONG action = 0;
        // Rows that open an existing file ask for read and write access; the rest, whose low bits
        // are 0 or replace, use writeMode.
        const ULONG mode = (c.actions & 0x0F) == OPEN_ACTION_OPEN_IF_EXISTS
                               ? ULONG(OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READWRITE)
                               : writeMode;
        EXPECT_EQ(DosOpen(p.c_str(), &hf, &action, 0, FILE_NORMAL, c.actions, mode, nullptr), c.rc)
            << c.what;
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(action, c.action) << c.what;
            EXPECT_NE(hf, NULLHANDLE);
            EXPECT_EQ(DosClose(hf), NO_ERROR);
        } else {
            EXPECT_EQ(hf, NULLHANDLE) << c.what;
        }
        // Null means there must be no file, while "" means an empty one.
        if (c.after)
            EXPECT_EQ(contents(p), c.after) << c.what;
        else
            EXPECT_FALSE(fs::exists(p)) << c.what;
    }
}

// A missing directory gives ERROR_PATH_NOT_FOUND from every call here, even from an open that may
// create the file. If only the last part of the path is missing, query and delete report
// ERROR_FILE_NOT_FOUND.
TEST_F(DosFiles, MissingDirectoryCreatesNothing) {
    HFILE hf;
    ULONG action;
    const std::string p = path("missing/f.jpg");
    EXPECT_EQ(DosOpen(p.c_str(), &hf, &action, 0, FILE_NORMAL, createOrReplace, writeMode, nullptr),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosOpen(p.c_str(), &hf, &action, 0, FILE_NORMAL, openOnly, readMode, nullptr),
              ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    FILESTATUS3 status;
    EXPECT_EQ(DosQueryPathInfo(p.c_str(), FIL_STANDARD, &status, sizeof status),
              ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosDelete(p.c_str()), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosDelete(path("absent").c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosQueryPathInfo(path("absent").c_str(), FIL_STANDARD, &status, sizeof status),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(DosFiles, BackslashesSeparateAndSmallWritesReachTheFileOnClose) {
    fs::create_directory(dir / "sub");
    // To Linux a backslash is an ordinary character in a name. Reading the file back as
    // "sub/out.jpg" therefore proves that DosOpen turned it into a separator.
    std::string name = path("sub\\out.jpg");
    HFILE hf;
    ULONG action;
    ASSERT_EQ(
        DosOpen(name.c_str(), &hf, &action, 0, FILE_NORMAL, createOrReplace, writeMode, nullptr),
        NO_ERROR);
    std::string expected;
    // 5000 writes of two bytes make 10,000 bytes, followed by one write of 100,000. Small and
    // large writes must reach the file in the order they were made, also where small ones are
    // collected first.
    for (int i = 0; i < 5000; ++i) {
        const char pair[2] = {char('a' + i % 26), char('A' + i % 26)};
        ULONG written = 0;
        ASSERT_EQ(DosWrite(hf, pair, 2, &written), NO_ERROR);
        ASSERT_EQ(written, 2u);
        expected.append(pair, 2);
    }
    const std::string big(100000, 'z');
    ULONG written = 0;
    ASSERT_EQ(DosWrite(hf, big.data(), ULONG(big.size()), &written), NO_ERROR);
    EXPECT_EQ(written, big.size());
    expected += big;
    // The handle is still open here, so the 110,000 bytes must be in the file because of the flush
    // and not because of a close.
    EXPECT_EQ(DosResetBuffer(hf), NO_ERROR);
    EXPECT_EQ(contents(path("sub/out.jpg")), expected);
    // One more byte without a flush: closing alone has to bring it to the file.
    ASSERT_EQ(DosWrite(hf, "!", 1, &written), NO_ERROR);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    expected += "!";
    EXPECT_EQ(contents(path("sub/out.jpg")), expected);

    ASSERT_EQ(DosOpen(name.c_str(), &hf, &action, 0, FILE_NORMAL, openOnly, readMode, nullptr),
              NO_ERROR);
    // Takes 15,680 of the 110,001 bytes: the 10,000 letters in pairs and the first 5,680 of the
    // run of z.
    std::string header(15680, '\0');
    ULONG got = 0;
    EXPECT_EQ(DosRead(hf, header.data(), ULONG(header.size()), &got), NO_ERROR);
    EXPECT_EQ(got, header.size());
    EXPECT_EQ(header, expected.substr(0, header.size()));
    // The handle was opened for reading only. The refused write must not move the position either,
    // as the next read has to return exactly the remaining bytes.
    EXPECT_EQ(DosWrite(hf, "x", 1, &written), ERROR_ACCESS_DENIED);
    // The buffer is as long as the whole file but only 94,321 bytes are left, so the read comes
    // back short.
    std::string rest(expected.size(), '\0');
    EXPECT_EQ(DosRead(hf, rest.data(), ULONG(rest.size()), &got), NO_ERROR);
    EXPECT_EQ(got, expected.size() - header.size()); // short at end of file, no error
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    EXPECT_EQ(DosDelete(name.c_str()), NO_ERROR);
    EXPECT_FALSE(fs::exists(path("sub/out.jpg")));
}

// A move either puts the file under the new name whole or changes nothing; only the replacing
// move takes the place of a file there.
TEST_F(DosFiles, MovesTakeANameOnlyWhenFreeOrWhenAskedToReplace) {
    const struct {
        const char* what;
        bool replacing;
        const char* to;     // relative to the test folder; "\\" separates too
        const char* before; // what the new name holds first: null for nothing, "/" a directory
        APIRET rc;
    } cases[] = {
        {"free name", false, "sub\\new", nullptr, NO_ERROR},
        {"taken name", false, "sub/new", "older", ERROR_ACCESS_DENIED},
        {"taken by a directory", false, "sub/new", "/", ERROR_ACCESS_DENIED},
        {"replacing, free name", true, "sub/new", nullptr, NO_ERROR},
        {"replacing, taken name", true, "sub/new", "older", NO_ERROR},
        {"replacing a directory", true, "sub/new", "/", ERROR_ACCESS_DENIED},
        {"missing directory", false, "missing/new", nullptr, ERROR_PATH_NOT_FOUND},
        {"replacing, missing directory", true, "missing/new", nullptr, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir / "sub");
        fs::create_directory(dir / "sub");
        put(path("old"), "moved");
        if (c.before && std::string(c.before) == "/")
            fs::create_directories(dir / "sub" / "new" / "inner");
        else if (c.before)
            put(path("sub/new"), c.before);
        const std::string to = path(c.to);
        EXPECT_EQ((c.replacing ? DosMoveReplacing : DosMove)(path("old").c_str(), to.c_str()), c.rc)
            << c.what;
        if (c.rc == NO_ERROR) {
            EXPECT_FALSE(fs::exists(path("old"))) << c.what;
            EXPECT_EQ(contents(path("sub/new")), "moved") << c.what;
        } else {
            EXPECT_EQ(contents(path("old")), "moved") << c.what;
            if (c.before && std::string(c.before) != "/") {
                EXPECT_EQ(contents(path("sub/new")), c.before) << c.what;
            }
        }
    }
    EXPECT_EQ(DosMove(path("absent").c_str(), path("new").c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosMoveReplacing(path("absent").c_str(), path("new").c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosMove(nullptr, path("new").c_str()), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosMoveReplacing(path("old").c_str(), nullptr), ERROR_INVALID_PARAMETER);
}

// Goes through a closed handle, the null handle and a number that was not handed out here. Each
// call must refuse all three with the same code.
TEST_F(DosFiles, InvalidHandlesAreRefused) {
    HFILE hf;
    ULONG action;
    ASSERT_EQ(DosOpen(path("f").c_str(), &hf, &action, 0, FILE_NORMAL, createOrReplace, writeMode,
                      nullptr),
              NO_ERROR);
    ASSERT_EQ(DosClose(hf), NO_ERROR);
    // A handle once closed stays invalid, even after other files are opened.
    HFILE later;
    ASSERT_EQ(DosOpen(path("g").c_str(), &later, &action, 0, FILE_NORMAL, createOrReplace,
                      writeMode, nullptr),
              NO_ERROR);
    char buffer[4];
    // Starts at 7 so that the zero expected after the failed read must have been stored by the
    // call.
    ULONG count = 7;
    for (HFILE bad : {hf, NULLHANDLE, HFILE(0xFFFFFFFF)}) {
        EXPECT_EQ(DosRead(bad, buffer, 4, &count), ERROR_INVALID_HANDLE);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(DosWrite(bad, "abcd", 4, &count), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosResetBuffer(bad), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosDevIOCtl(bad, IOCTL_ASYNC, ASYNC_GETINQUECOUNT, nullptr, 0, nullptr, buffer, 4,
                              nullptr),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosClose(bad), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(DosClose(later), NO_ERROR);
    // File g was opened after f was closed. Had the old handle been given out again or still led
    // to an open file, "abcd" could have landed here.
    EXPECT_EQ(contents(path("g")), "");
}

TEST_F(DosFiles, FlagsAndDevicesThatAreNotPorts) {
    HFILE hf;
    ULONG action;
    // In 0x33 the low half is 3, which asks to open and to replace an existing file at once.
    EXPECT_EQ(DosOpen(path("f").c_str(), &hf, &action, 0, FILE_NORMAL, 0x33, writeMode, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(
        DosOpen(path("f").c_str(), &hf, &action, 0, FILE_NORMAL, createOrReplace, 0x0001, nullptr),
        ERROR_INVALID_PARAMETER); // no sharing mode
    // A directory can't be opened as a file, even for reading.
    EXPECT_EQ(DosOpen(dir.c_str(), &hf, &action, 0, FILE_NORMAL, openOnly, readMode, nullptr),
              ERROR_ACCESS_DENIED);
    // The refused calls must have failed before creating anything, although createOrReplace allows
    // a new file.
    EXPECT_FALSE(fs::exists(path("f")));

    // Linux fails writes to /dev/full as if no space were left, which gives a full disk without
    // filling one. The open itself succeeds.
    ASSERT_EQ(DosOpen("/dev/full", &hf, &action, 0, FILE_NORMAL, openOnly,
                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, nullptr),
              NO_ERROR);
    ULONG written = 9;
    EXPECT_EQ(DosWrite(hf, "abc", 3, &written), ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);
    char data[4];
    // The handle is valid but not a serial port, so the request is refused as an unsuitable
    // function and not as a bad handle.
    EXPECT_EQ(
        DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_GETINQUECOUNT, nullptr, 0, nullptr, data, 4, nullptr),
        ERROR_INVALID_FUNCTION);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
}

TEST_F(DosFiles, TimesRoundTripWithTwoSecondResolution) {
    const std::string p = path("image.jpg");
    put(p, "12345");
    FILESTATUS3 status{};
    ASSERT_EQ(DosQueryPathInfo(p.c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(status.cbFile, 5u);
    EXPECT_EQ(status.attrFile & FILE_DIRECTORY, 0u);
    // 1999-12-31 23:59:59 goes in; the word keeps 58 seconds.
    const FDATE date{31, 12, 19};
    const FTIME time{29, 59, 23};
    status.fdateCreation = status.fdateLastAccess = status.fdateLastWrite = date;
    status.ftimeCreation = status.ftimeLastAccess = status.ftimeLastWrite = time;
    ASSERT_EQ(DosSetPathInfo(p.c_str(), FIL_STANDARD, &status, sizeof status, 0), NO_ERROR);

    FILESTATUS3 back{};
    ASSERT_EQ(DosQueryPathInfo(p.c_str(), FIL_STANDARD, &back, sizeof back), NO_ERROR);
    // Only the write and access times are compared. The creation time was passed in too, but POSIX
    // has no call that sets it.
    for (const auto& [d, t] : {std::pair{back.fdateLastWrite, back.ftimeLastWrite},
                               std::pair{back.fdateLastAccess, back.ftimeLastAccess}}) {
        EXPECT_EQ(d.year, 19);
        EXPECT_EQ(d.month, 12);
        EXPECT_EQ(d.day, 31);
        EXPECT_EQ(t.hours, 23);
        EXPECT_EQ(t.minutes, 59);
        EXPECT_EQ(t.twosecs, 29);
    }
    // Asks the system directly, so a mistake made alike in setting and querying would still show.
    // The stamps are local time, hence localtime_r; tm_year counts from 1900, so 1999 is 99.
    struct stat info {};
    ASSERT_EQ(::stat(p.c_str(), &info), 0);
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    EXPECT_EQ(local.tm_sec, 58);
    EXPECT_EQ(local.tm_year, 99);

    // A date that does not exist changes nothing; an all-zero pair leaves its time alone.
    FILESTATUS3 bad = back;
    // This is 30 February 2000: every field is in its range, yet the day doesn't exist.
    bad.fdateLastWrite = FDATE{30, 2, 20};
    EXPECT_EQ(DosSetPathInfo(p.c_str(), FIL_STANDARD, &bad, sizeof bad, 0),
              ERROR_INVALID_PARAMETER);
    FILESTATUS3 partial = back;
    // The access time becomes 1 June 2010, 12:00, as 1980 + 30 is 2010. The zero write pair must
    // leave 1999 in place, so one stamp can be changed without knowing the other.
    partial.fdateLastAccess = FDATE{1, 6, 30};
    partial.ftimeLastAccess = FTIME{0, 0, 12};
    partial.fdateLastWrite = FDATE{0, 0, 0};
    partial.ftimeLastWrite = FTIME{0, 0, 0};
    EXPECT_EQ(DosSetPathInfo(p.c_str(), FIL_STANDARD, &partial, sizeof partial, 0), NO_ERROR);
    ASSERT_EQ(DosQueryPathInfo(p.c_str(), FIL_STANDARD, &back, sizeof back), NO_ERROR);
    EXPECT_EQ(back.fdateLastWrite.year, 19);
    EXPECT_EQ(back.fdateLastAccess.year, 30);
    EXPECT_EQ(back.ftimeLastAccess.hours, 12);

    // The structure takes 24 bytes, so 23 is the largest length that is still too short.
    EXPECT_EQ(DosQueryPathInfo(p.c_str(), FIL_STANDARD, &back, 23), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryPathInfo(p.c_str(), FIL_QUERYEASIZE, &back, sizeof back),
              ERROR_INVALID_LEVEL);
}

TEST_F(DosFiles, DirectoryCheckWithHardErrorsOff) {
    FILESTATUS3 status{};
    EXPECT_EQ(DosError(FERR_DISABLEHARDERR), NO_ERROR);
    EXPECT_EQ(DosQueryPathInfo(dir.c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR);
    EXPECT_EQ(DosError(FERR_ENABLEHARDERR), NO_ERROR);
    ULONG attributes;
    // Reads the attributes by byte offset to pin down the structure's layout: six stamps of two
    // bytes and two sizes of four come first, 12 + 8 = 20. Copying with memcpy avoids an access
    // through a pointer of the wrong type.
    std::memcpy(&attributes, reinterpret_cast<const char*>(&status) + 20, sizeof attributes);
    EXPECT_EQ(attributes & FILE_DIRECTORY, FILE_DIRECTORY);
}

// Keeps what a device would receive and answers from memory. Writes are added to one string, reads
// take bytes from the front of another, and of control requests just the last function and
// parameter length are remembered. The members are public so that a test can fill and inspect them
// between calls.
struct RecordingDouble : DosDeviceDouble {
    std::string written;
    std::string toRead;
    ULONG lastFunction = 0;
    ULONG lastParmLength = 0;
    APIRET write(const unsigned char* data, ULONG length, ULONG* count) override {
        written.append(reinterpret_cast<const char*>(data), length);
        *count = length;
        return NO_ERROR;
    }
    // Hands out no more than is there and removes it from the front, so a short or empty answer
    // comes with NO_ERROR and a smaller count.
    APIRET read(unsigned char* data, ULONG length, ULONG* count) override {
        *count = std::min<ULONG>(length, ULONG(toRead.size()));
        std::memcpy(data, toRead.data(), *count);
        toRead.erase(0, *count);
        return NO_ERROR;
    }
    APIRET ioctl(ULONG, ULONG function, PVOID, ULONG parmLength, PVOID data,
                 ULONG dataLength) override {
        lastFunction = function;
        lastParmLength = parmLength;
        // Requests that only send parameters pass no data buffer. Where there is one, all of its
        // bytes get a fixed pattern.
        if (data)
            std::memset(data, 0x5A, dataLength);
        return NO_ERROR;
    }
};

// A second open must pass two checks: the first handle's sharing mode must allow its access, and
// its own sharing mode must allow the access the first already has. In the row "a writer, then a
// reader that denies writers" the first check passes and the second fails. Denying writers doesn't
// get in the way of readers, so two readers go together.
TEST_F(DosFiles, OrdinaryFilesHonourTheSharingModesOfEveryOpenHandle) {
    constexpr ULONG denyRW = OPEN_SHARE_DENYREADWRITE, denyW = OPEN_SHARE_DENYWRITE,
                    denyR = OPEN_SHARE_DENYREAD, denyNone = OPEN_SHARE_DENYNONE;
    constexpr ULONG r = OPEN_ACCESS_READONLY, w = OPEN_ACCESS_WRITEONLY, rw = OPEN_ACCESS_READWRITE;
    const struct {
        const char* what;
        ULONG first;
        ULONG second;
        APIRET rc;
    } cases[] = {
        {"a writer denying writers, then a second such writer", w | denyW, w | denyW,
         ERROR_SHARING_VIOLATION},
        {"a writer denying writers, then a reader", w | denyW, r | denyNone, NO_ERROR},
        {"a reader, then one that denies writers", r | denyNone, r | denyW, NO_ERROR},
        {"a writer, then a reader that denies writers", rw | denyNone, r | denyW,
         ERROR_SHARING_VIOLATION},
        {"exclusive, then a reader", r | denyRW, r | denyNone, ERROR_SHARING_VIOLATION},
        {"a reader, then an exclusive open", r | denyNone, rw | denyRW, ERROR_SHARING_VIOLATION},
        {"a writer denying readers, then a reader", w | denyR, r | denyNone,
         ERROR_SHARING_VIOLATION},
        {"a writer denying readers, then a writer", w | denyR, w | denyNone, NO_ERROR},
        {"two readers sharing everything", r | denyNone, r | denyNone, NO_ERROR},
    };
    for (const auto& c : cases) {
        const std::string p = path("shared");
        put(p, "live");
        HFILE first = NULLHANDLE, second = NULLHANDLE;
        ULONG action = 0;
        ASSERT_EQ(DosOpen(p.c_str(), &first, &action, 0, FILE_NORMAL, openOnly, c.first, nullptr),
                  NO_ERROR)
            << c.what;
        EXPECT_EQ(DosOpen(p.c_str(), &second, &action, 0, FILE_NORMAL, openOnly, c.second, nullptr),
                  c.rc)
            << c.what;
        // In the allowed rows this handle must be closed too, or the open at the end of the loop
        // could collide with it.
        if (second != NULLHANDLE) {
            EXPECT_EQ(DosClose(second), NO_ERROR);
        }
        EXPECT_EQ(DosClose(first), NO_ERROR);
        // Once the first handle is closed, nothing stands in the way.
        ASSERT_EQ(DosOpen(p.c_str(), &second, &action, 0, FILE_NORMAL, openOnly, c.second, nullptr),
                  NO_ERROR)
            << c.what;
        EXPECT_EQ(DosClose(second), NO_ERROR);
    }
}

// The second open comes from another process and could empty the log if it were let in. The lock
// must therefore be visible outside the process that holds the handle.
TEST_F(DosFiles, ALogOpenDenyingWritersKeepsASecondProcessFromReplacingIt) {
    // The debug log's own open: create or replace, write-only, deny-write, write-through.
    constexpr ULONG logMode = 0x7121;
    const std::string log = path("ZOTRA.LOG");
    HFILE live = NULLHANDLE;
    ULONG action = 0;
    ASSERT_EQ(
        DosOpen(log.c_str(), &live, &action, 0, FILE_NORMAL, createOrReplace, logMode, nullptr),
        NO_ERROR);
    ULONG written = 0;
    ASSERT_EQ(DosWrite(live, "first\r\n", 7, &written), NO_ERROR);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, 0 for the expected refusal, because a failed
    // expectation in it would not reach the parent's results. _exit ends it without running the
    // test framework's cleanup.
    if (child == 0) {
        HFILE other = NULLHANDLE;
        ULONG otherAction = 0;
        APIRET rc = DosOpen(log.c_str(), &other, &otherAction, 0, FILE_NORMAL, createOrReplace,
                            logMode, nullptr);
        ::_exit(rc == ERROR_SHARING_VIOLATION ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this has to hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process was let in";
    ASSERT_EQ(DosWrite(live, "second\r\n", 8, &written), NO_ERROR);
    EXPECT_EQ(DosClose(live), NO_ERROR);
    // Both lines in order show that the file was not emptied and that the first handle kept its
    // position.
    EXPECT_EQ(contents(log), "first\r\nsecond\r\n");
}

TEST_F(DosFiles, TwoLogOpensRacingForANewFileLeaveTheWinnerItsFile) {
    constexpr ULONG logMode = 0x7121;
    const std::string log = path("ZOTRA.LOG");
    constexpr int rounds = 400;
    int lostRounds = 0;
    for (int round = 0; round < rounds; ++round) {
        fs::remove(log);
        // start: both open when it closes; results: each says what it got; release: the winner
        // keeps its handle until the other's open is over and the file has been looked at.
        int start[2], results[2], release[2];
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(results), 0);
        ASSERT_EQ(::pipe(release), 0);
        pid_t children[2];
        for (int n = 0; n < 2; ++n) {
            children[n] = ::fork();
            ASSERT_GE(children[n], 0);
            if (children[n] == 0) {
                ::close(start[1]);
                ::close(results[0]);
                ::close(release[1]);
                char byte;
                if (::read(start[0], &byte, 1) != 0)
                    ::_exit(3);
                HFILE hf = NULLHANDLE;
                ULONG action = 0;
                APIRET rc = DosOpen(log.c_str(), &hf, &action, 0, FILE_NORMAL, createOrReplace,
                                    logMode, nullptr);
                char said = rc == NO_ERROR                  ? char('0' + n)
                            : rc == ERROR_SHARING_VIOLATION ? 'x'
                                                            : '?';
                ULONG written = 0;
                if (rc == NO_ERROR && DosWrite(hf, &said, 1, &written) != NO_ERROR)
                    said = '?';
                if (::write(results[1], &said, 1) != 1 || ::read(release[0], &byte, 1) != 0)
                    ::_exit(4);
                ::_exit(0);
            }
        }
        for (int fd : {start[0], results[1], release[0]})
            ::close(fd);
        ::close(start[1]); // both go
        std::string said;
        char byte;
        while (said.size() < 2 && ::read(results[0], &byte, 1) == 1)
            said += byte;
        ASSERT_EQ(said.size(), 2u) << "round " << round;
        EXPECT_EQ(said.find('?'), std::string::npos) << "round " << round << ": " << said;
        const std::size_t winner = said.find_first_of("01");
        if (winner != std::string::npos &&
            said.find_first_of("01", winner + 1) == std::string::npos &&
            contents(log) != std::string(1, said[winner]))
            ++lostRounds;
        ::close(release[1]);
        ::close(results[0]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        EXPECT_EQ(said.find_first_of("01"), said.find_last_of("01")) << "both opened it";
    }
    EXPECT_EQ(lostRounds, 0) << "rounds in which the one open that succeeded lost its file";
}

TEST(DosDeviceDouble, RegisteredNameOpensTheDouble) {
    auto device = std::make_shared<RecordingDouble>();
    device->toRead = "\x15";
    DosInstallDeviceDouble("/dev/camera", device);
    HFILE hf;
    ULONG action;
    // The double was registered with slashes, so the backslash form must be converted before the
    // name is looked up. Mode 0x2112 denies others both reading and writing, which is why the next
    // open is refused.
    ASSERT_EQ(DosOpen("\\dev\\camera", &hf, &action, 0, FILE_NORMAL, openOnly, 0x2112, nullptr),
              NO_ERROR);
    HFILE second;
    EXPECT_EQ(DosOpen("/dev/camera", &second, &action, 0, FILE_NORMAL, openOnly, 0x2112, nullptr),
              ERROR_SHARING_VIOLATION);
    ULONG count;
    EXPECT_EQ(DosWrite(hf, "\x1b\x43", 2, &count), NO_ERROR);
    EXPECT_EQ(device->written, "\x1b\x43");
    unsigned char byte[2] = {};
    // Asks for two bytes while the double holds one; the count tells them apart, as the code is
    // NO_ERROR either way.
    EXPECT_EQ(DosRead(hf, byte, 2, &count), NO_ERROR);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(byte[0], 0x15);
    unsigned char dcb[12];
    ULONG length = 0;
    EXPECT_EQ(DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, dcb, 12, &length),
              NO_ERROR);
    EXPECT_EQ(device->lastFunction, ASYNC_GETDCBINFO);
    // The double's ioctl has no parameter for a returned length, so this value comes from
    // DosDevIOCtl itself.
    EXPECT_EQ(length, sizeof(DCBINFO));
    LINECONTROL line{8, 2, 0};
    ULONG parmLength = sizeof line;
    EXPECT_EQ(DosDevIOCtl(hf, IOCTL_ASYNC, ASYNC_SETLINECTRL, &line, sizeof line, &parmLength,
                          nullptr, 0, nullptr),
              NO_ERROR);
    // The structure has three fields of one byte each, and the double must see exactly that
    // length.
    EXPECT_EQ(device->lastParmLength, 3u);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    // Opening succeeds again because the first handle is closed, so the refusal above was tied to
    // the handle and not to the device.
    ASSERT_EQ(DosOpen("/dev/camera", &second, &action, 0, FILE_NORMAL, openOnly, 0x2112, nullptr),
              NO_ERROR);
    EXPECT_EQ(DosClose(second), NO_ERROR);
    DosRemoveDeviceDouble("/dev/camera");
    // Without the double the name is an ordinary path again, and nothing exists under it.
    EXPECT_EQ(DosOpen("/dev/camera", &second, &action, 0, FILE_NORMAL, openOnly, 0x2112, nullptr),
              ERROR_OPEN_FAILED);
}

} // namespace
