// A whole Quill session through the dispatcher against a camera that answers correctly for the
// fuzzer's pictures, over a line that damages what the camera sends (ReferenceCamera.h): a copy
// must hold the camera's bytes, a picture never sent whole must have none, a picture erased
// by "Delete After Transfer" must be on disk first (whatever the camera's renumbering), and
// nothing may land outside the directory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzCamera.h"
#include "QuillCamera.h"
#include "ReferenceCamera.h"

namespace {

using fuzzcamera::Bytes;
using fuzzcamera::Picture;

constexpr unsigned char wakeUpByte = 0x00;
constexpr unsigned char powerUpSignature = 0x15;
constexpr unsigned char packetStart = 0x1B;
constexpr unsigned char acknowledged = 0x06;
constexpr unsigned char actionDone = 0x05;
constexpr unsigned char checksumRefused = 0x11;
constexpr unsigned char deleteAction = 7;

unsigned sum16(Bytes::const_iterator from, Bytes::const_iterator to) {
    unsigned sum = 0;
    for (; from != to; ++from)
        sum += *from;
    return sum & 0xFFFF;
}

unsigned little16(Bytes::const_iterator at) {
    return static_cast<unsigned>(at[0] | at[1] << 8);
}

void putLittle(Bytes& bytes, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

class QuillReference : public fuzzcamera::ReferenceCamera {
public:
    QuillReference(const fuzzcamera::ReferenceInput& input, std::filesystem::path folder)
        : ReferenceCamera(input.faults, std::move(folder)) {
        for (std::size_t i = 0; i < input.pictures.size(); ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "%08zu.%s", i + 1,
                          input.pictures[i].empty() ? "cam" : "jpg");
            pictures.push_back({name, input.pictures[i]});
            order.push_back(i);
        }
    }

private:
    enum class State { idle, packet, dataAnswer, registerAnswer };

    void hear(unsigned char byte) override {
        if (state == State::dataAnswer) {
            if (byte == acknowledged) {
                accepted();
                return;
            }
            state = State::idle;
            if (byte == checksumRefused)
                return;
        } else if (state == State::registerAnswer) {
            state = State::idle;
            if (byte == acknowledged) {
                judgeFrame(registerReply, true, [](const Bytes& read) {
                    return read.size() == 10 && read[0] == 0x03 && read[1] == 0x00 &&
                           read[2] == 0x04 && read[3] == 0x00 &&
                           sum16(read.begin() + 4, read.begin() + 8) == little16(read.begin() + 8);
                });
                return;
            }
        }
        if (state == State::idle) {
            if (byte == wakeUpByte)
                send({powerUpSignature});
            else if (byte == packetStart)
                state = State::packet;
            heard.assign(state == State::packet ? 1 : 0, byte);
            return;
        }
        heard.push_back(byte);
        if (heard.size() >= 4 && heard.size() == 6 + little16(heard.begin() + 2)) {
            const Bytes packet = std::move(heard);
            heard.clear();
            state = State::idle;
            received(packet);
        }
    }

    Picture* currentPicture() {
        if (current == 0 || current > order.size())
            return nullptr;
        return &pictures[order[current - 1]];
    }

    static Bytes thumbnailOf(const Picture& picture) {
        return Bytes(picture.bytes.begin(),
                     picture.bytes.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min<std::size_t>(picture.bytes.size(), 40)));
    }

    void received(const Bytes& packet) {
        const auto payload = packet.begin() + 4;
        const std::size_t length = packet.size() - 6;
        if (sum16(payload, packet.end() - 2) != little16(packet.end() - 2) || length < 2)
            return;
        Picture* picture = currentPicture();
        switch (payload[0]) {
        case 0x00:
            if (length >= 6 && payload[1] == 4)
                current = static_cast<std::uint32_t>(payload[2] | payload[3] << 8 |
                                                     payload[4] << 16 | payload[5] << 24);
            send({acknowledged});
            break;
        case 0x01: {
            std::uint32_t value = 0;
            if (payload[1] == 10)
                value = static_cast<std::uint32_t>(order.size());
            else if (payload[1] == 12 && picture)
                value = static_cast<std::uint32_t>(picture->bytes.size());
            else if (payload[1] == 13 && picture)
                value = static_cast<std::uint32_t>(thumbnailOf(*picture).size());
            Bytes word;
            putLittle(word, value, 4);
            registerReply = {0x03, 0x00, 0x04, 0x00};
            registerReply.insert(registerReply.end(), word.begin(), word.end());
            putLittle(registerReply, sum16(word.begin(), word.end()), 2);
            state = State::registerAnswer;
            send(registerReply);
            break;
        }
        case 0x02:
            send({acknowledged});
            if (payload[1] == deleteAction && picture) {
                erase(*picture);
                // The camera closes the gap in its numbering.
                order.erase(order.begin() + static_cast<std::ptrdiff_t>(current - 1));
            }
            send({actionDone});
            break;
        case 0x04:
            if (!picture)
                break;
            if (payload[1] == 14)
                startStream(picture->bytes, picture);
            else if (payload[1] == 15)
                startStream(thumbnailOf(*picture), nullptr);
            break;
        default:
            break;
        }
    }

    void startStream(Bytes data, Picture* picture) {
        streamData = std::move(data);
        streamPicture = picture;
        streamNext = 0;
        sendPacket();
    }

    void sendPacket() {
        const std::size_t length =
            std::min<std::size_t>(QuillCamera::packetAreaBytes, streamData.size() - streamNext);
        packet = {0x02, 0x00};
        putLittle(packet, static_cast<std::uint32_t>(length), 2);
        const auto from = streamData.begin() + static_cast<std::ptrdiff_t>(streamNext);
        packet.insert(packet.end(), from, from + static_cast<std::ptrdiff_t>(length));
        putLittle(packet, sum16(from, from + static_cast<std::ptrdiff_t>(length)), 2);
        streamNext += length;
        state = State::dataAnswer;
        send(packet);
    }

    void accepted() {
        judgeFrame(packet, true, [](const Bytes& read) {
            return read.size() >= 6 && read.size() == 6 + little16(read.begin() + 2) &&
                   sum16(read.begin() + 4, read.end() - 2) == little16(read.end() - 2);
        });
        if (streamNext < streamData.size()) {
            sendPacket();
            return;
        }
        state = State::idle;
        if (streamPicture)
            streamPicture->delivered = true;
    }

    // Camera numbers, from 1: which picture each is now.
    std::vector<std::size_t> order;
    std::uint32_t current = 0;
    State state = State::idle;
    Bytes heard;
    Bytes registerReply;
    Bytes streamData;
    Picture* streamPicture = nullptr;
    std::size_t streamNext = 0;
    Bytes packet;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcamera::fuzzReference<QuillCamera, QuillReference>(sanyoVPCDSC, data, size);
    return 0;
}
