#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A small scripted host on the slave side of camsim's pty: raw 8-bit line, explicit reads with
// time-outs, no protocol knowledge. Tests and the pace benchmark build the exchanges from it.
class CamsimHost {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Opens the slave raw at 9600 bit/s and discards whatever is waiting. Throws on failure.
    explicit CamsimHost(const std::string& slavePath);
    ~CamsimHost();
    CamsimHost(const CamsimHost&) = delete;
    CamsimHost& operator=(const CamsimHost&) = delete;

    void write(const Bytes& bytes);
    // Returns as soon as `count` bytes arrived, or with what arrived once `timeoutMs` passed
    // without the next byte.
    Bytes read(std::size_t count, int timeoutMs = 5000);
    // Sets the host port's speed (the pty keeps it as a setting only).
    void setSpeed(unsigned bitsPerSecond);
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// The Kodak wire formats from the host's side, for building scripts.
namespace kodakwire {

CamsimHost::Bytes command(std::uint8_t code, std::uint8_t b1 = 0, std::uint8_t b2 = 0,
                          std::uint8_t b3 = 0, std::uint8_t b4 = 0, std::uint8_t b5 = 0,
                          std::uint8_t b6 = 0);
// 0x80, the 58-byte path payload, and its exclusive or.
CamsimHost::Bytes pathPacket(const std::string& path);
std::uint8_t xorOf(const std::uint8_t* begin, const std::uint8_t* end);

struct DataRead {
    CamsimHost::Bytes data; // `length` data bytes (the last packet's surplus dropped)
    std::vector<CamsimHost::Bytes> packets; // every packet as it arrived, resends included
    bool completed = false;                 // the completion byte 0x00 followed
};

// Reads `length` bytes in packets of `packetSize` as a Kodak host does: each packet answered
// 0xD2, or 0xE3 when its checksum is wrong; then the completion byte. `controlByte`: the packet
// leads with one (DC210). Stops early when a packet does not arrive whole.
DataRead readData(CamsimHost& host, std::size_t length, std::size_t packetSize, bool controlByte);

} // namespace kodakwire

// The Quill family's wire formats from the host's side: packets 1B, kind, length, payload and
// the 16-bit sum of the payload, all little-endian.
namespace quillwire {

CamsimHost::Bytes packet(std::uint8_t kind, const CamsimHost::Bytes& payload);
// Kind 0x43 for a command, 0x53 for the link speed.
CamsimHost::Bytes writeRegister(std::uint8_t reg, std::uint32_t value, std::uint8_t kind = 0x43);
CamsimHost::Bytes readRegister(std::uint8_t reg);
CamsimHost::Bytes action(std::uint8_t number);
CamsimHost::Bytes readData(std::uint8_t dataRegister);
// The camera's reply to a register read of `value`.
CamsimHost::Bytes reply(std::uint32_t value);

} // namespace quillwire
