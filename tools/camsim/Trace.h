#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace camsim {

// The byte transcript: one line per burst, "<seconds since start> <host|cam> <hex bytes>".
// A burst ends when the direction changes or the line has been quiet for a few milliseconds.
class Trace {
public:
    enum class Direction { host, camera };

    explicit Trace(const std::string& path); // throws std::runtime_error
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void record(Direction direction, const std::uint8_t* bytes, size_t count);
    void flush();

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* file_ = nullptr;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
    Direction direction_ = Direction::host;
    std::string pending_;
};

} // namespace camsim
