// The Quill thumbnail decode: the fuzzer's bytes are the JFIF file a camera sends, delivered
// whole and decoded into a record's bitmap.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "FuzzCamera.h"
#include "ImageRecord.h"
#include "QuillCamera.h"

namespace {

using fuzzcamera::Bytes;

Bytes little16(std::size_t value) {
    return {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
}

unsigned sum16(const Bytes& bytes) {
    unsigned sum = 0;
    for (unsigned char b : bytes)
        sum += b;
    return sum & 0xFFFF;
}

// The camera's answers, one per write of the host: the selection's 0x06, the size register, no
// answer to the host's 0x06, then the file in 2048-byte packets, one per request or 0x06.
std::deque<Bytes> cameraSending(const std::uint8_t* data, std::size_t size) {
    const Bytes word{static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                     static_cast<unsigned char>(size >> 16), 0};
    Bytes sizeReply{0x03, 0x00, 0x04, 0x00};
    sizeReply.insert(sizeReply.end(), word.begin(), word.end());
    const Bytes sizeSum = little16(sum16(word));
    sizeReply.insert(sizeReply.end(), sizeSum.begin(), sizeSum.end());
    std::deque<Bytes> replies{{0x06}, sizeReply, {}};
    for (std::size_t at = 0; at < size; at += 2048) {
        const Bytes chunk(data + at, data + std::min(size, at + 2048));
        Bytes packet{0x02, 0x00};
        const Bytes length = little16(chunk.size());
        packet.insert(packet.end(), length.begin(), length.end());
        packet.insert(packet.end(), chunk.begin(), chunk.end());
        const Bytes sum = little16(sum16(chunk));
        packet.insert(packet.end(), sum.begin(), sum.end());
        replies.push_back(packet);
    }
    return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcamera::Harness<QuillCamera> harness(sanyoVPCDSC);
    fuzzcamera::Bench& bench = harness.bench;
    QuillCamera* camera = harness.camera.get();
    const std::uint8_t settings = 0;
    bench.begin(&settings, 1).answerEveryWrite(cameraSending(data, size));
    if (!camera->openPort(9600)) {
        bench.finish();
        return 0;
    }
    auto* record = new ImageRecord(1, 1000);
    bench.window.container().addObject(record);
    camera->getColourThumbnail(1);
    camera->closePort();
    bench.finish();
    return 0;
}
