#pragma once

// The Kodak family on the in-memory port: packet and reply builders, and a fixture that opens a
// DC210.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionSettings.h"
#include "DC210Camera.h"
#include "DriverTestFiles.h"
#include "FakeMainWindow.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "PortDouble.h"
#include "PortDriverTest.h"

namespace kodaktest {

using Bytes = PortDouble::Bytes;
using drivertest::pattern;
using drivertest::records;

inline Bytes command(unsigned char code, unsigned char b4 = 0) {
    return {code, 0, 0, 0, b4, 0, 0, 0x1A};
}

inline unsigned char xorOf(const Bytes& bytes, std::size_t from, std::size_t count) {
    unsigned char sum = 0;
    for (std::size_t i = from; i < from + count; ++i)
        sum ^= bytes[i];
    return sum;
}

// 0x80, the path in a 58-byte payload (zeros, FF at 48-55), the exclusive or.
inline Bytes pathPacket(const std::string& path) {
    Bytes payload(58, 0);
    std::copy(path.begin(), path.end(), payload.begin());
    std::fill(payload.begin() + 48, payload.begin() + 56, 0xFF);
    Bytes packet{0x80};
    packet.insert(packet.end(), payload.begin(), payload.end());
    packet.push_back(xorOf(payload, 0, payload.size()));
    return packet;
}

// A DC210 packet (control byte, size - 2 data bytes, their exclusive or) carrying data from
// offset; the surplus of a last packet is filled with 0xEE.
inline Bytes packet(std::size_t size, const Bytes& data, std::size_t offset) {
    Bytes out{0x01};
    for (std::size_t i = 0; i < size - 2; ++i)
        out.push_back(offset + i < data.size() ? data[offset + i] : 0xEE);
    out.push_back(xorOf(out, 1, size - 2));
    return out;
}

// The camera's side of a data read: once the host has written `trigger`, the camera answers
// `answer` and the first packet; each 0xD2 brings the next, the last brings the completion byte.
// `deliveredPackets` cuts the camera off after that many packets; `completion` false leaves out
// the completion byte.
inline void scriptData(PortDouble& port, const Bytes& trigger, const Bytes& answer,
                       std::size_t packetSize, const Bytes& data,
                       std::size_t deliveredPackets = ~std::size_t{0}, bool completion = true) {
    const std::size_t dataSize = packetSize - 2;
    const std::size_t packets = (data.size() + dataSize - 1) / dataSize;
    Bytes previous = trigger;
    Bytes reply = answer;
    for (std::size_t i = 0; i < packets; ++i) {
        if (i == deliveredPackets) {
            port.expect(previous, reply);
            return;
        }
        const Bytes next = packet(packetSize, data, i * dataSize);
        reply.insert(reply.end(), next.begin(), next.end());
        port.expect(previous, reply);
        previous = {0xD2};
        reply.clear();
    }
    if (completion)
        reply.push_back(0x00);
    port.expect(previous, reply);
}

// The camera's side of a read in DC120 and DC25 packets (size - 1 data bytes, their exclusive or;
// no control byte). `deliveredPackets` cuts the camera off after that many packets.
inline void scriptPlain(PortDouble& port, const Bytes& trigger, const Bytes& answer,
                        std::size_t packetSize, const Bytes& data,
                        std::size_t deliveredPackets = ~std::size_t{0}) {
    const std::size_t dataSize = packetSize - 1;
    const std::size_t packets = std::max<std::size_t>(1, (data.size() + dataSize - 1) / dataSize);
    Bytes previous = trigger;
    Bytes reply = answer;
    for (std::size_t i = 0; i < packets && data.size() > 0; ++i) {
        if (i == deliveredPackets) {
            port.expect(previous, reply);
            return;
        }
        const std::size_t start = reply.size();
        for (std::size_t k = 0; k < dataSize; ++k)
            reply.push_back(i * dataSize + k < data.size() ? data[i * dataSize + k] : 0xEE);
        reply.push_back(xorOf(reply, start, dataSize));
        port.expect(previous, reply);
        previous = {0xD2};
        reply.clear();
    }
    reply.push_back(0x00);
    port.expect(previous, reply);
}

// One directory entry: 8 name bytes, 3 extension bytes, a byte we skip, time, date, size.
inline Bytes entry(const std::string& name11, std::uint16_t fatTime, std::uint16_t fatDate,
                   std::uint32_t size) {
    Bytes out(name11.begin(), name11.end());
    out.resize(11, ' ');
    out.push_back(0x20);
    out.push_back(static_cast<unsigned char>(fatTime >> 8));
    out.push_back(static_cast<unsigned char>(fatTime));
    out.push_back(static_cast<unsigned char>(fatDate >> 8));
    out.push_back(static_cast<unsigned char>(fatDate));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(size >> shift));
    return out;
}

inline Bytes directory(const std::vector<Bytes>& entries) {
    Bytes out{static_cast<unsigned char>(entries.size() >> 8),
              static_cast<unsigned char>(entries.size())};
    for (const Bytes& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

inline Bytes cameraInfo(std::uint16_t imagesOnCard) {
    Bytes info(256, 0);
    info[56] = static_cast<unsigned char>(imagesOnCard >> 8);
    info[57] = static_cast<unsigned char>(imagesOnCard);
    return info;
}

class Dc210PortTest : public PortDriverTest<DC210Camera, kodakDC210> {
protected:
    // Lists the given entries as the camera's card.
    void list(const std::vector<Bytes>& entries) {
        scriptData(port(), command(0x7F), {0xD1}, 258,
                   cameraInfo(static_cast<std::uint16_t>(entries.size())));
        ASSERT_TRUE(camera->getCameraInfo());
        scriptData(port(), command(0x4A), {0xD1}, 258, directory(entries));
        ASSERT_TRUE(camera->getImageList());
        expectScriptDone();
    }
};

} // namespace kodaktest
