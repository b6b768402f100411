#pragma once

// A Quill family camera on the in-memory port: the camera's and the host's packets and a fixture
// that opens the port.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ConnectionSettings.h"
#include "DriverTestFiles.h"
#include "FakeMainWindow.h"
#include "PortDouble.h"
#include "PortDriverTest.h"
#include "QuillCamera.h"

namespace quilltest {

using Bytes = PortDouble::Bytes;
using drivertest::pattern;

inline Bytes little16(unsigned value) {
    return {static_cast<unsigned char>(value & 0xFF),
            static_cast<unsigned char>(value >> 8 & 0xFF)};
}

inline unsigned sumOf(const Bytes& bytes) {
    unsigned sum = 0;
    for (unsigned char b : bytes)
        sum += b;
    return sum & 0xFFFF;
}

inline Bytes hostPacket(unsigned char kind, const Bytes& payload) {
    Bytes out{0x1B, kind};
    const Bytes length = little16(static_cast<unsigned>(payload.size()));
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), payload.begin(), payload.end());
    const Bytes sum = little16(sumOf(payload));
    out.insert(out.end(), sum.begin(), sum.end());
    return out;
}

inline Bytes writeRegister(unsigned char reg, std::uint32_t value, bool speed = false) {
    return hostPacket(speed ? 0x53 : 0x43, {0x00, reg, static_cast<unsigned char>(value),
                                            static_cast<unsigned char>(value >> 8),
                                            static_cast<unsigned char>(value >> 16),
                                            static_cast<unsigned char>(value >> 24)});
}

inline Bytes selectImage(std::uint32_t number) {
    return writeRegister(4, number);
}

inline Bytes readRegisterRequest(unsigned char reg) {
    return hostPacket(0x43, {0x01, reg});
}

inline Bytes readDataRequest(unsigned char reg) {
    return hostPacket(0x43, {0x04, reg});
}

inline Bytes registerReply(std::uint32_t value) {
    Bytes out{0x03, 0x00, 0x04, 0x00};
    const Bytes word{static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                     static_cast<unsigned char>(value >> 16),
                     static_cast<unsigned char>(value >> 24)};
    out.insert(out.end(), word.begin(), word.end());
    const Bytes sum = little16(sumOf(word));
    out.insert(out.end(), sum.begin(), sum.end());
    return out;
}

// A camera data packet: two bytes the host ignores, the length, the data, their sum.
inline Bytes dataPacket(const Bytes& data, unsigned sumError = 0) {
    Bytes out{0x02, 0x00};
    const Bytes length = little16(static_cast<unsigned>(data.size()));
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), data.begin(), data.end());
    const Bytes sum = little16((sumOf(data) + sumError) & 0xFFFF);
    out.insert(out.end(), sum.begin(), sum.end());
    return out;
}

// The camera's side of a data read in 2048-byte packets: the request brings the first packet,
// each 0x06 the next; the last 0x06 is expected too.
inline void scriptData(PortDouble& port, const Bytes& request, const Bytes& data) {
    Bytes previous = request;
    for (std::size_t at = 0; at < data.size(); at += 2048) {
        const std::size_t count = std::min<std::size_t>(2048, data.size() - at);
        port.expect(previous, dataPacket(Bytes(data.begin() + at, data.begin() + at + count)));
        previous = {0x06};
    }
    port.expect(previous);
}

// A register read as the camera answers it, with the host's acknowledgement.
inline void scriptRegister(PortDouble& port, unsigned char reg, std::uint32_t value) {
    port.expect(readRegisterRequest(reg), registerReply(value));
    port.expect({0x06});
}

class QuillPortTest : public PortDriverTest<QuillCamera, sanyoVPCDSC> {};

} // namespace quilltest
