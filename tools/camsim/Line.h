#pragma once

#include "Bytes.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace camsim {

class PtyPair;
class Trace;

// Thrown out of any wait on the line once camsim has been asked to stop.
struct Stopped {};

// The camera's view of the serial line: bytes from the host with time-outs, bytes to the host
// at the line's pace, and the line faults (speed mismatch, silence). Protocol code above sees
// only this.
class Line {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        bool pace = false;      // each byte costs bitsPerByte / speed seconds
        bool checkLine = false; // bytes are mangled while host and camera speeds differ
        std::optional<unsigned> silentAfterBytes;
    };

    // `stopFd` becomes readable when camsim should stop; `trace` may be null.
    Line(PtyPair& pty, int stopFd, Settings settings, Trace* trace);

    // 10 for 8N1; 11 with a parity bit.
    void setBitsPerByte(unsigned bits) { bitsPerByte_ = bits; }
    unsigned bitsPerByte() const { return bitsPerByte_; }
    void setSpeed(unsigned bitsPerSecond) { speed_ = bitsPerSecond; }
    unsigned speed() const { return speed_; }
    std::chrono::duration<double> byteTime() const {
        return std::chrono::duration<double>(static_cast<double>(bitsPerByte_) / speed_);
    }

    // The next byte from the host within `timeoutMs` (negative: no limit); nullopt on time-out.
    std::optional<std::uint8_t> readByte(int timeoutMs);
    // Up to `count` bytes: the first within `firstTimeoutMs`, each next one within `gapTimeoutMs`.
    Bytes read(size_t count, int firstTimeoutMs, int gapTimeoutMs);
    // Gives a byte back, to be read again first.
    void unread(std::uint8_t byte) { received_.push_front(byte); }
    // Drops what the host sends until it has been quiet for `quietMs`.
    void discardUntilQuiet(int quietMs);
    // The camera is busy for `ms`: it answers nothing, but its receiver still takes in what the
    // host sends, garbled or not by the speeds of that moment, to be read afterwards.
    void pause(int ms);

    void send(const Bytes& bytes);
    void send(std::uint8_t byte) { send(Bytes{byte}); }

private:
    bool fill(int timeoutMs);
    void waitUntil(Clock::time_point when);
    void waitExactly(Clock::time_point when);
    void writeAll(const std::uint8_t* bytes, size_t count);
    bool speedsDiffer() const;
    Bytes mangle(const std::uint8_t* bytes, size_t count);
    Clock::duration cost(size_t bytes) const;

    PtyPair& pty_;
    int stopFd_;
    Settings settings_;
    Trace* trace_;
    unsigned bitsPerByte_ = 10;
    unsigned speed_ = 9600;
    std::deque<std::uint8_t> received_;
    Clock::time_point sendFreeAt_{};
    Clock::time_point receivedAt_{};
    unsigned long long bytesSent_ = 0;
    unsigned long long mangled_ = 0;
};

} // namespace camsim
