// A serial device over a real pseudo-terminal: exclusive open, device controls, time-outs.

#include "Dos.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Reads the processor time that the whole process, with its threads, has used so far. A sleeping
// thread adds next to nothing to it, so the difference of two readings tells a blocked wait from a
// busy one. A reading of 1 s and 500000000 ns comes back as 1.5.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The test keeps the master end and plays the device on the line, while port is the slave end
// opened through DosOpen. What send() writes to the master is what DosRead finds, and what
// DosWrite sends is read back from the master.
struct DosSerial : ::testing::Test {
    int master = -1;
    std::string slave;
    HFILE port = NULLHANDLE;
    // Guards notes, which the diagnostic sink appends to and noted() walks through.
    std::mutex notesMutex;
    std::vector<std::string> notes;

    void SetUp() override {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        // The slave can be opened by name only after grantpt and unlockpt have succeeded.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave = ::ptsname(master);
        // The sink is installed before the open, so that remarks made while opening are caught
        // too. It captures this and therefore must not outlive the fixture.
        DosSetDiagnosticSink([this](const std::string& text) {
            std::lock_guard lock(notesMutex);
            notes.push_back(text);
        });
        ULONG action = 0;
        ASSERT_EQ(DosOpen(slave.c_str(), &port, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                          0x2112, nullptr),
                  NO_ERROR);
    }
    // Also runs when an assertion in SetUp fails, hence the tests for a handle and a descriptor
    // that were never set. The port is closed while the sink is still in place, and the sink is
    // removed before the notes it writes to are destroyed.
    void TearDown() override {
        if (port != NULLHANDLE)
            DosClose(port);
        DosSetDiagnosticSink(nullptr);
        if (master >= 0)
            ::close(master);
    }
    // Looks for the word anywhere in the notes gathered since SetUp. Nothing clears them between
    // checks, so a match may stem from an earlier step of the same test.
    bool noted(const std::string& word) {
        std::lock_guard lock(notesMutex);
        for (const std::string& note : notes)
            if (note.find(word) != std::string::npos)
                return true;
        return false;
    }
    // Sends a parameter block with no data block. The length goes in twice, as the size of the
    // buffer and as the count of bytes in use.
    APIRET set(ULONG function, void* parms, ULONG length) {
        ULONG parmLength = length;
        return DosDevIOCtl(port, IOCTL_ASYNC, function, parms, length, &parmLength, nullptr, 0,
                           nullptr);
    }
    // The answer lands in a zeroed byte buffer with its own size, so the length check ties the
    // reported count to the structure and not to the room offered.
    DCBINFO queryDcb() {
        unsigned char buffer[12] = {};
        ULONG length = 0;
        EXPECT_EQ(DosDevIOCtl(port, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, buffer,
                              sizeof buffer, &length),
                  NO_ERROR);
        EXPECT_EQ(length, sizeof(DCBINFO));
        DCBINFO dcb;
        std::memcpy(&dcb, buffer, sizeof dcb);
        return dcb;
    }
    // Takes hundredths of a second, so 50 means half a second. It changes the block just read from
    // the device, which leaves the handshake and flow settings as they were. A failed assertion
    // here returns from this helper only, and the calling test goes on.
    void setReadTimeout(USHORT hundredths) {
        DCBINFO dcb = queryDcb();
        dcb.usReadTimeout = hundredths;
        dcb.usWriteTimeout = hundredths;
        ASSERT_EQ(set(ASYNC_SETDCBINFO, &dcb, sizeof dcb), NO_ERROR);
    }
    USHORT waiting() {
        RXQUEUE queue{};
        ULONG length = 0;
        EXPECT_EQ(DosDevIOCtl(port, IOCTL_ASYNC, ASYNC_GETINQUECOUNT, nullptr, 0, nullptr, &queue,
                              sizeof queue, &length),
                  NO_ERROR);
        EXPECT_EQ(length, sizeof queue);
        return queue.cch;
    }
    void send(const char* bytes, std::size_t n) {
        ASSERT_EQ(::write(master, bytes, n), ssize_t(n));
    }
};

TEST_F(DosSerial, SecondOpenOfAnOpenPortIsASharingViolation) {
    // Starts as a value that is not NULLHANDLE, so the check below proves that the failed open
    // wrote to it.
    HFILE second = 5;
    ULONG action = 0;
    EXPECT_EQ(DosOpen(slave.c_str(), &second, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      0x2112, nullptr),
              ERROR_SHARING_VIOLATION);
    EXPECT_EQ(second, NULLHANDLE);
    // Asking to share with everybody does not help, because the first open holds the device
    // exclusively.
    EXPECT_EQ(DosOpen(slave.c_str(), &second, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr),
              ERROR_SHARING_VIOLATION);
    ASSERT_EQ(DosClose(port), NO_ERROR);
    // If the reopening below fails, TearDown must not find the handle that has just been closed.
    port = NULLHANDLE;
    ASSERT_EQ(DosOpen(slave.c_str(), &port, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      0x2112, nullptr),
              NO_ERROR);
}

// The two results tell a missing name in an existing directory from a missing directory.
TEST_F(DosSerial, MissingDeviceFailsAtTheOpen) {
    HFILE other;
    ULONG action;
    EXPECT_EQ(DosOpen("/dev/ttyNOSUCH9", &other, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_OPEN_IF_EXISTS, 0x2112, nullptr),
              ERROR_OPEN_FAILED);
    EXPECT_EQ(DosOpen("\\dev\\nosuchdir\\tty", &other, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_OPEN_IF_EXISTS, 0x2112, nullptr),
              ERROR_PATH_NOT_FOUND);
}

TEST_F(DosSerial, SetUpAsTheCameraDoesIt) {
    DCBINFO dcb = queryDcb();
    EXPECT_EQ(dcb.fbCtlHndShake, MODE_DTR_CONTROL);
    EXPECT_EQ(dcb.fbFlowReplace, MODE_RTS_CONTROL);
    EXPECT_EQ(dcb.fbTimeout & MODE_EXTENDED_BUFFER_MASK, 0);
    dcb.usReadTimeout = dcb.usWriteTimeout = 300;
    dcb.fbCtlHndShake = 0x7A;
    dcb.fbFlowReplace = 0xE3;
    dcb.fbTimeout = 0xD2;
    EXPECT_EQ(set(ASYNC_SETDCBINFO, &dcb, sizeof dcb), NO_ERROR);
    DCBINFO back = queryDcb();
    // The block reads back bit for bit, including the modes that a pseudo-terminal has no lines
    // for. Those are accepted and show up as notes instead of errors.
    EXPECT_EQ(std::memcmp(&back, &dcb, sizeof dcb), 0);
    EXPECT_TRUE(noted("DSR output"));
    EXPECT_TRUE(noted("modem lines"));

    LINECONTROL line{8, LINE_PARITY_NONE, LINE_STOPBITS_1};
    EXPECT_EQ(set(ASYNC_SETLINECTRL, &line, sizeof line), NO_ERROR);
    line.bParity = LINE_PARITY_EVEN; // the DC25's line: accepted on a pty, and said so
    EXPECT_EQ(set(ASYNC_SETLINECTRL, &line, sizeof line), NO_ERROR);
    EXPECT_TRUE(noted("even parity"));
    line.bParity = 7;
    EXPECT_EQ(set(ASYNC_SETLINECTRL, &line, sizeof line), ERROR_INVALID_PARAMETER);

    // Each rate must read back as set, while the reported maximum stays the same whatever the
    // current rate is.
    for (ULONG rate : {9600u, 19200u, 38400u, 57600u, 115200u, 230400u}) {
        EXTBITRATE bitRate{rate, 0};
        EXPECT_EQ(set(ASYNC_EXTSETBAUDRATE, &bitRate, sizeof bitRate), NO_ERROR) << rate;
        EXTBITRATEINFO info{};
        ULONG length = 0;
        EXPECT_EQ(DosDevIOCtl(port, IOCTL_ASYNC, ASYNC_EXTGETBAUDRATE, nullptr, 0, nullptr, &info,
                              sizeof info, &length),
                  NO_ERROR);
        EXPECT_EQ(length, sizeof info);
        const ULONG current = info.ulCurrBitRate; // packed fields bind to no reference
        const ULONG maximum = info.ulMaxBitRate;
        EXPECT_EQ(current, rate);
        EXPECT_EQ(maximum, 230400u);
    }
    // 14400 lies below the maximum and is still refused, so being in range is not enough for a
    // rate to be accepted.
    for (ULONG rate : {14400u, 0u, 460800u}) {
        EXTBITRATE bitRate{rate, 0};
        EXPECT_EQ(set(ASYNC_EXTSETBAUDRATE, &bitRate, sizeof bitRate), ERROR_INVALID_PARAMETER)
            << rate;
    }
    // The line block still carries the refused parity 7, yet this call and the next report the
    // function and the category. Those are judged before the contents of the block.
    EXPECT_EQ(set(0x99, &line, sizeof line), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(DosDevIOCtl(port, 2, ASYNC_SETLINECTRL, &line, 3, nullptr, nullptr, 0, nullptr),
              ERROR_INVALID_CATEGORY);
    EXPECT_EQ(set(ASYNC_SETLINECTRL, &line, 2), ERROR_INVALID_PARAMETER);
}

TEST_F(DosSerial, BytesBothWaysAndTheReceiveQueueCount) {
    setReadTimeout(100);
    ULONG written = 0;
    ASSERT_EQ(DosWrite(port, "\x1b\x43\x02", 3, &written), NO_ERROR);
    EXPECT_EQ(written, 3u);
    // Nobody has read the master yet, so the write and the reset must both return while the three
    // bytes still wait in the pseudo-terminal.
    EXPECT_EQ(DosResetBuffer(port), NO_ERROR);
    char got[3];
    ASSERT_EQ(::read(master, got, 3), 3);
    EXPECT_EQ(std::string(got, 3), "\x1b\x43\x02");

    EXPECT_EQ(waiting(), 0);
    // In a terminal's line-editing mode 3 would be an interrupt and 4 an end of file. Counting
    // five bytes shows that the port passes them as plain data.
    send("\x01\x02\x03\x04\x05", 5);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The bytes may reach the slave's queue a little after the write returns, so the count is
    // polled. The deadline makes a lost byte fail the test instead of hanging it.
    while (waiting() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(waiting(), 5);
    unsigned char byte = 0;
    ULONG count = 0;
    ASSERT_EQ(DosRead(port, &byte, 1, &count), NO_ERROR);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(byte, 1);
    // Asking for the count takes nothing out of the queue, and the read took just the one byte it
    // asked for.
    EXPECT_EQ(waiting(), 4);
}

TEST_F(DosSerial, ShortReadReturnsAfterTheTimeOutWithoutSpinning) {
    setReadTimeout(50);
    send("abc", 3);
    char buffer[10] = {};
    // A value the read cannot produce here, so a count left untouched would show.
    ULONG count = 99;
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    ASSERT_EQ(DosRead(port, buffer, sizeof buffer, &count), NO_ERROR);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = cpuSeconds() - cpuStart;
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_GE(wall, 0.45); // it waited for the rest, for the time-out
    // A read that polls without sleeping uses about as much processor time as wall time. For a
    // wait of 0.5 s the limit is 0.25 s.
    EXPECT_LT(cpu, wall / 2) << "the read spun the processor";
}

TEST_F(DosSerial, TimeOutRunsFromTheLastByte) {
    setReadTimeout(100);
    std::thread sender([this] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(150ms);
            send("x", 1);
        }
    });
    char buffer[10] = {};
    ULONG count = 0;
    // A plain expectation, since leaving the test before the join would destroy a running thread
    // and end the process. The read asks for ten bytes, so after the fifth it still has to run
    // into its time-out of one second.
    EXPECT_EQ(DosRead(port, buffer, sizeof buffer, &count), NO_ERROR);
    sender.join();
    EXPECT_EQ(count, 5u);
}

// A read that waits for many bytes sleeps for part of their line time; at 9600 bit/s the
// missing 4000 bytes would take four seconds, and the read must still end at its time-out.
TEST_F(DosSerial, ReadForManyBytesStillEndsAtTheTimeOut) {
    setReadTimeout(10);
    send("abcde", 5);
    // Room for the 5 bytes sent and the 4000 that never come.
    std::vector<char> buffer(4005);
    ULONG count = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    ASSERT_EQ(DosRead(port, buffer.data(), static_cast<ULONG>(buffer.size()), &count), NO_ERROR);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::string(buffer.data(), 5), "abcde");
    // The limit lies between the time-out of 0.1 s and the four seconds of line time.
    EXPECT_LT(wall, 2.0) << "the read waited for the line time of the missing bytes";
}

// Bytes that arrive while the read sleeps for the rest are collected, and the time-out still
// runs from the last of them.
TEST_F(DosSerial, BytesArrivingDuringTheWaitForTheRestAreKept) {
    // The time-out is 200 ms, and the pauses of 30 and 60 ms both stay below it, so neither ends
    // the read early.
    setReadTimeout(20);
    send("abc", 3);
    std::thread sender([this] {
        std::this_thread::sleep_for(30ms);
        send("de", 2);
        std::this_thread::sleep_for(60ms);
        send("f", 1);
    });
    char buffer[64] = {};
    ULONG count = 0;
    EXPECT_EQ(DosRead(port, buffer, sizeof buffer, &count), NO_ERROR);
    sender.join();
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(std::string(buffer, count), "abcdef");
}

TEST_F(DosSerial, LineWithNobodyOnTheOtherSideReadsAsSilence) {
    setReadTimeout(30);
    ::close(master);
    // Keeps TearDown from closing the descriptor a second time.
    master = -1;
    char buffer[4];
    ULONG count = 9;
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    EXPECT_EQ(DosRead(port, buffer, sizeof buffer, &count), NO_ERROR);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_EQ(count, 0u);
    // Reading a hung-up terminal returns at once instead of blocking. A loop that simply tried
    // again would keep the processor busy for the whole time-out.
    EXPECT_LT(cpuSeconds() - cpuStart, wall / 2);
}

} // namespace
