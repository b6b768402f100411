#include "CamsimHost.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t speedConstant(unsigned bitsPerSecond) {
    switch (bitsPerSecond) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        throw std::invalid_argument("CamsimHost: no such speed " + std::to_string(bitsPerSecond));
    }
}

// Reads errno, so it has to be called straight after the failing call.
std::runtime_error failure(const std::string& what) {
    return std::runtime_error("CamsimHost: " + what + ": " + std::strerror(errno));
}

} // namespace

CamsimHost::CamsimHost(const std::string& slavePath) {
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_CLOEXEC keeps
    // programs started later from holding the slave open.
    fd_ = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw failure("open " + slavePath);
    termios t{};
    if (tcgetattr(fd_, &t) != 0)
        throw failure("tcgetattr");
    cfmakeraw(&t);
    // CLOCAL ignores the modem lines, which a pty lacks, and CREAD enables receiving.
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    if (tcsetattr(fd_, TCSANOW, &t) != 0)
        throw failure("tcsetattr");
    tcflush(fd_, TCIOFLUSH);
}

CamsimHost::~CamsimHost() {
    if (fd_ >= 0)
        close(fd_);
}

// The kernel may take only part of the bytes, so done marks where the next attempt starts. When
// the buffer is full, it waits up to a second for room and tries again.
void CamsimHost::write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw failure("write");
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 1000);
    }
}

// The time-out starts anew for each wait. With 5000 ms, ten bytes arriving 4 seconds apart are all
// returned, after about 40 seconds.
CamsimHost::Bytes CamsimHost::read(std::size_t count, int timeoutMs) {
    Bytes got;
    while (got.size() < count) {
        pollfd p{fd_, POLLIN, 0};
        int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        std::uint8_t buffer[4096];
        // Never takes more than was asked for, so bytes of the following packet stay queued for
        // the next call.
        std::size_t want = std::min(count - got.size(), sizeof buffer);
        ssize_t n = ::read(fd_, buffer, want);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

void CamsimHost::setSpeed(unsigned bitsPerSecond) {
    termios t{};
    if (tcgetattr(fd_, &t) != 0)
        throw failure("tcgetattr");
    cfsetispeed(&t, speedConstant(bitsPerSecond));
    cfsetospeed(&t, speedConstant(bitsPerSecond));
    // TCSADRAIN lets bytes already written go out before the speed changes. An unsupported speed
    // has thrown by now, leaving the line as it was.
    if (tcsetattr(fd_, TCSADRAIN, &t) != 0)
        throw failure("tcsetattr");
}

namespace kodakwire {

CamsimHost::Bytes command(std::uint8_t code, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                          std::uint8_t b4, std::uint8_t b5, std::uint8_t b6) {
    return {code, b1, b2, b3, b4, b5, b6, 0x1A};
}

std::uint8_t xorOf(const std::uint8_t* begin, const std::uint8_t* end) {
    std::uint8_t x = 0;
    for (auto p = begin; p != end; ++p)
        x ^= *p;
    return x;
}

// Bytes 1 to 47 hold the path, cut if longer, so byte 48 stays zero as its end. Bytes 49 to 56 are
// 0xFF, and byte 59 is the exclusive or of bytes 1 to 58. The eight 0xFF bytes cancel out, so the
// path "A" gives the checksum 0x41.
CamsimHost::Bytes pathPacket(const std::string& path) {
    CamsimHost::Bytes packet(60, 0);
    packet[0] = 0x80;
    std::memcpy(packet.data() + 1, path.data(), std::min<std::size_t>(path.size(), 47));
    for (int i = 49; i < 57; ++i)
        packet[i] = 0xFF;
    packet[59] = xorOf(packet.data() + 1, packet.data() + 59);
    return packet;
}

DataRead readData(CamsimHost& host, std::size_t length, std::size_t packetSize, bool controlByte) {
    DataRead result;
    const std::size_t first = controlByte ? 1 : 0;
    while (result.data.size() < length) {
        CamsimHost::Bytes packet = host.read(packetSize);
        result.packets.push_back(packet);
        if (packet.size() != packetSize)
            return result;
        // The checksum covers the data alone: the control byte in front and the checksum byte
        // itself are left out.
        if (xorOf(packet.data() + first, packet.data() + packetSize - 1) != packet.back()) {
            // Nothing is added to the data, so the resent packet fills the same place.
            host.write({0xE3});
            continue;
        }
        host.write({0xD2});
        // The last packet may carry more than is still needed. For 1500 bytes in packets of 1026
        // with a control byte, the first gives 1024 and the second 476.
        std::size_t take = std::min(packetSize - 1 - first, length - result.data.size());
        result.data.insert(result.data.end(), packet.begin() + static_cast<long>(first),
                           packet.begin() + static_cast<long>(first + take));
    }
    // A time-out gives an empty result, which differs from the single zero byte, so completed
    // stays false.
    result.completed = host.read(1) == CamsimHost::Bytes{0x00};
    return result;
}

} // namespace kodakwire

namespace quillwire {

using Bytes = CamsimHost::Bytes;

Bytes packet(std::uint8_t kind, const Bytes& payload) {
    unsigned sum = 0;
    for (auto b : payload)
        sum += b;
    Bytes p{0x1B, kind, static_cast<std::uint8_t>(payload.size()),
            static_cast<std::uint8_t>(payload.size() >> 8)};
    p.insert(p.end(), payload.begin(), payload.end());
    p.push_back(static_cast<std::uint8_t>(sum));
    p.push_back(static_cast<std::uint8_t>(sum >> 8));
    return p;
}

Bytes writeRegister(std::uint8_t reg, std::uint32_t value, std::uint8_t kind) {
    return packet(
        kind, {0x00, reg, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

Bytes readRegister(std::uint8_t reg) {
    return packet(0x43, {0x01, reg});
}

Bytes action(std::uint8_t number) {
    return packet(0x43, {0x02, number, 0x00});
}

Bytes readData(std::uint8_t dataRegister) {
    return packet(0x43, {0x04, dataRegister});
}

Bytes reply(std::uint32_t value) {
    Bytes r{0x03, 0x00, 0x04, 0x00};
    unsigned sum = 0;
    for (int i = 0; i < 4; ++i) {
        r.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        sum += r.back();
    }
    r.push_back(static_cast<std::uint8_t>(sum));
    r.push_back(static_cast<std::uint8_t>(sum >> 8));
    return r;
}

} // namespace quillwire
