/*
 * Turns the bytes passing in either direction into a text transcript. record() appends hex to one
 * pending line, and flush() writes that line out once the direction changes or a gap has passed,
 * so the newest burst stays in memory until a later record(), a flush() or destruction.
 */
#include "Trace.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace camsim {

namespace {
constexpr auto burstGap = std::chrono::milliseconds(5);
}

Trace::Trace(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
    if (file_ == nullptr)
        throw std::runtime_error("cannot write trace " + path + ": " + std::strerror(errno));
}

Trace::~Trace() {
    // Must come before fclose: the last burst may still be only in pending_.
    flush();
    std::fclose(file_);
}

void Trace::record(Direction direction, const std::uint8_t* bytes, size_t count) {
    if (count == 0)
        return;
    auto now = Clock::now();
    // last_ moves on with each recorded call, so calls 4 ms apart keep extending one line, while a
    // gap of 6 ms starts a new one.
    if (!pending_.empty() && (direction != direction_ || now - last_ > burstGap))
        flush();
    if (pending_.empty()) {
        char head[48];
        double seconds = std::chrono::duration<double>(now - start_).count();
        std::snprintf(head, sizeof head, "%.6f %s", seconds,
                      direction == Direction::host ? "host" : "cam");
        pending_ = head;
        direction_ = direction;
    }
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < count; ++i) {
        pending_ += ' ';
        pending_ += hex[bytes[i] >> 4];
        pending_ += hex[bytes[i] & 15];
    }
    last_ = now;
}

void Trace::flush() {
    if (pending_.empty())
        return;
    pending_ += '\n';
    std::fputs(pending_.c_str(), file_);
    std::fflush(file_);
    pending_.clear();
}

} // namespace camsim
