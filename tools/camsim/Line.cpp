#include "Line.h"

#include "PtyPair.h"
#include "Trace.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace camsim {

namespace {

// A host that reads nothing for this long has gone; what the camera sends meanwhile is lost,
// as on a cable with nobody listening.
constexpr int writeStallMs = 2000;

// How far behind its schedule the paced line may start a reply and catch up.
constexpr auto lateAllowance = std::chrono::milliseconds(5);

// A timer wakes the process a tenth of a millisecond or more after its deadline. For the last
// slice of a reply that lateness would count against the host as turnaround time, so that
// slice is waited for by sleeping until shortly before it and spinning the rest.
constexpr auto spinAhead = std::chrono::microseconds(500);
// How long after a reply the paced line keeps looking for the host's answer awake.
constexpr auto answerWatch = std::chrono::milliseconds(2);

timespec toTimespec(Line::Clock::duration d) {
    if (d < Line::Clock::duration::zero())
        d = Line::Clock::duration::zero();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

} // namespace

Line::Line(PtyPair& pty, int stopFd, Settings settings, Trace* trace)
    : pty_(pty), stopFd_(stopFd), settings_(settings), trace_(trace) {
    // The paced line sleeps to deadlines a slice apart; the default slack of 50 us would make
    // every slice, and the last one of each packet, late.
    if (settings_.pace)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

Line::Clock::duration Line::cost(size_t bytes) const {
    return std::chrono::duration_cast<Clock::duration>(byteTime() * static_cast<double>(bytes));
}

void Line::waitExactly(Clock::time_point when) {
    waitUntil(when - spinAhead);
    while (Clock::now() < when) {
    }
}

void Line::waitUntil(Clock::time_point when) {
    for (;;) {
        auto left = when - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        pollfd stop{stopFd_, POLLIN, 0};
        timespec t = toTimespec(left);
        if (ppoll(&stop, 1, &t, nullptr) > 0)
            throw Stopped{};
    }
}

bool Line::speedsDiffer() const {
    return settings_.checkLine && pty_.hostSpeed() != speed_;
}

// Two ends at different speeds see framing garbage: about half the bytes vanish, the rest come
// out wrong. Deterministic, so a failing exchange fails the same way every run.
Bytes Line::mangle(const std::uint8_t* bytes, size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; ++i)
        if (mangled_++ % 2 == 0)
            out.push_back(static_cast<std::uint8_t>(((bytes[i] << 3) | (bytes[i] >> 5)) ^ 0x5A));
    return out;
}

bool Line::fill(int timeoutMs) {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {pty_.masterFd(), POLLIN, 0}};
    int ready = 0;
    if (settings_.pace && Clock::now() < sendFreeAt_ + answerWatch) {
        // Just after a reply the host's answer is due: a camera's UART has it the moment it is
        // in, so look for it without going to sleep, whose wake-up would delay it.
        auto until = sendFreeAt_ + answerWatch;
        if (timeoutMs >= 0)
            until = std::min(until, Clock::now() + std::chrono::milliseconds(timeoutMs));
        while ((ready = poll(fds, 2, 0)) == 0 && Clock::now() < until)
            sched_yield();
    }
    if (ready == 0)
        ready = poll(fds, 2, timeoutMs);
    if (ready < 0 && errno == EINTR)
        return true; // let the caller re-check its deadline
    if (fds[0].revents != 0)
        throw Stopped{};
    if (ready <= 0)
        return false;
    std::uint8_t buffer[4096];
    ssize_t n = ::read(pty_.masterFd(), buffer, sizeof buffer);
    if (n <= 0) {
        // No byte after all (a hang-up without data); wait out the time-out quietly.
        pollfd stop{stopFd_, POLLIN, 0};
        if (poll(&stop, 1, timeoutMs < 0 ? 100 : std::min(timeoutMs, 100)) > 0)
            throw Stopped{};
        return true;
    }
    auto count = static_cast<size_t>(n);
    if (trace_ != nullptr)
        trace_->record(Trace::Direction::host, buffer, count);
    if (settings_.pace) {
        // The host's bytes take their time on the wire too.
        receivedAt_ = std::max(receivedAt_, Clock::now()) + cost(count);
        waitUntil(receivedAt_);
    }
    if (speedsDiffer()) {
        Bytes garbage = mangle(buffer, count);
        received_.insert(received_.end(), garbage.begin(), garbage.end());
    } else {
        received_.insert(received_.end(), buffer, buffer + count);
    }
    return true;
}

std::optional<std::uint8_t> Line::readByte(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    while (received_.empty()) {
        int left = -1;
        if (timeoutMs >= 0) {
            auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (ms.count() < 0)
                return std::nullopt;
            left = static_cast<int>(ms.count());
        }
        if (!fill(left) && timeoutMs >= 0 && Clock::now() >= deadline)
            return std::nullopt;
    }
    std::uint8_t byte = received_.front();
    received_.pop_front();
    return byte;
}

Bytes Line::read(size_t count, int firstTimeoutMs, int gapTimeoutMs) {
    Bytes out;
    while (out.size() < count) {
        auto byte = readByte(out.empty() ? firstTimeoutMs : gapTimeoutMs);
        if (!byte)
            break;
        out.push_back(*byte);
    }
    return out;
}

void Line::pause(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (auto left = until - Clock::now(); left > Clock::duration::zero();
         left = until - Clock::now())
        fill(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

void Line::discardUntilQuiet(int quietMs) {
    received_.clear();
    while (readByte(quietMs))
        received_.clear();
}

void Line::writeAll(const std::uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(pty_.masterFd(), bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {pty_.masterFd(), POLLOUT, 0}};
        int ready = poll(fds, 2, writeStallMs);
        if (fds[0].revents != 0)
            throw Stopped{};
        if (ready == 0)
            return;
    }
}

void Line::send(const Bytes& bytes) {
    size_t count = bytes.size();
    if (settings_.silentAfterBytes) {
        unsigned long long budget = *settings_.silentAfterBytes;
        count = bytesSent_ >= budget ? 0 : std::min<unsigned long long>(count, budget - bytesSent_);
    }
    bytesSent_ += count;
    if (count == 0)
        return;

    auto deliver = [&](const std::uint8_t* p, size_t n) {
        if (speedsDiffer()) {
            Bytes garbage = mangle(p, n);
            writeAll(garbage.data(), garbage.size());
            if (trace_ != nullptr)
                trace_->record(Trace::Direction::camera, garbage.data(), garbage.size());
        } else {
            writeAll(p, n);
            if (trace_ != nullptr)
                trace_->record(Trace::Direction::camera, p, n);
        }
    };

    if (!settings_.pace) {
        deliver(bytes.data(), count);
        return;
    }
    // Hand each slice over when its last stop bit would have left the wire; slices of about
    // 2 ms keep the rate even without a wake-up per byte. The first byte leaves once the line is
    // free and the host's last byte is in, not when this process got round to it: a late
    // wake-up delays bytes but costs the line no time. A line idle for longer starts afresh.
    auto start = std::max({sendFreeAt_, receivedAt_, Clock::now() - lateAllowance});
    size_t slice = std::max<size_t>(1, speed_ / bitsPerByte_ / 500);
    for (size_t sent = 0; sent < count;) {
        size_t n = std::min(slice, count - sent);
        if (sent + n == count)
            waitExactly(start + cost(sent + n));
        else
            waitUntil(start + cost(sent + n));
        deliver(bytes.data() + sent, n);
        sent += n;
    }
    sendFreeAt_ = start + cost(count);
}

} // namespace camsim
