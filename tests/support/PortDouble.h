#pragma once

// An in-memory serial port for byte-exact tests of the camera link. Installed under a device
// name, it is what DosOpen of that name reaches. It checks what the host writes against a
// script of exchanges and answers each with its reply. A read gets what has been answered so far,
// so anything left unanswered is a time-out. It injects failures and records the device controls
// it was given.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DosDeviceDouble.h"

class PortDouble : public DosDeviceDouble {
public:
    using Bytes = std::vector<unsigned char>;

    // One step of the camera's side: once the host has written `expect`, `reply` is queued.
    struct Exchange {
        Bytes expect;
        Bytes reply;
    };

    APIRET write(const unsigned char* buffer, ULONG count, ULONG* written) override;
    APIRET read(unsigned char* buffer, ULONG count, ULONG* bytesRead) override;
    APIRET ioctl(ULONG category, ULONG function, PVOID parms, ULONG parmLength, PVOID data,
                 ULONG dataLength) override;

    // Queues the camera's reply to the next thing the host writes.
    void expect(Bytes written, Bytes reply = {});
    // Makes bytes waiting now, before anything is written (garbage, unsolicited bytes).
    void feed(const Bytes& bytes);
    // An unscripted camera, for fuzzing: whatever the host writes, each write queues the next of
    // these replies, and nothing once they have run out. Replaces the script.
    void answerEveryWrite(std::deque<Bytes> replies);

    // Everything the host wrote, in order.
    Bytes written() const;
    // Script problems: writes that matched no exchange, exchanges never reached.
    std::vector<std::string> problems() const;
    std::size_t pendingExchanges() const;

    // Injected failures: the next calls of a kind return this code.
    void failIoctl(ULONG function, APIRET rc);
    void failWrites(APIRET rc) { writeRc = rc; }
    void failReads(APIRET rc) { readRc = rc; }
    // Writes accept only this many bytes in total (a stalled line).
    void limitWrites(ULONG bytes) { writeLimit = bytes; }

    // The device control block the port reports when queried (11 bytes, as the device has it).
    Bytes queriedDcb{0x2C, 0x01, 0x2C, 0x01, 0x01, 0x40, 0x02, 0x00, 0x00, 0x11, 0x13};
    std::uint32_t currentRate = 9600;
    std::uint32_t maximumRate = 230400;

    // What the host set.
    std::vector<Bytes> dcbSets;
    std::vector<Bytes> lineControls;
    std::vector<std::uint32_t> rateSets;
    std::vector<ULONG> ioctlFunctions;

private:
    void matchWritten();

    mutable std::mutex lock;
    Bytes allWritten;
    std::size_t matchedUpTo = 0;
    std::deque<Exchange> script;
    bool unscripted = false;
    std::deque<Bytes> unscriptedReplies;
    std::deque<unsigned char> input;
    std::vector<std::string> scriptProblems;
    std::map<ULONG, APIRET> ioctlFailures;
    APIRET writeRc = 0;
    APIRET readRc = 0;
    ULONG writeLimit = ~ULONG{0};
};

// Installs a PortDouble under a device name for the life of the object.
class InstalledPort {
public:
    explicit InstalledPort(std::string deviceName);
    ~InstalledPort();
    InstalledPort(const InstalledPort&) = delete;
    InstalledPort& operator=(const InstalledPort&) = delete;

    PortDouble& port() { return *double_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::shared_ptr<PortDouble> double_;
};
