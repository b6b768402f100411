// A whole DC210 session through the dispatcher against a camera that answers correctly for the
// fuzzer's pictures, over a line that damages what the camera sends (ReferenceCamera.h): a copy
// must hold the camera's bytes, a picture never sent whole must have none, a picture erased
// by "Delete After Transfer" must be on disk first, and nothing may land outside the directory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DC210Camera.h"
#include "FuzzCamera.h"
#include "ReferenceCamera.h"

namespace {

using fuzzcamera::Bytes;
using fuzzcamera::Picture;

constexpr unsigned char commandEnd = 0x1A;
constexpr unsigned char commandAcknowledged = 0xD1;
constexpr unsigned char packetAccepted = 0xD2;
constexpr unsigned char checksumWrong = 0xE3;
constexpr unsigned char hostPacketStart = 0x80;
constexpr unsigned char completion = 0x00;
constexpr std::size_t hostPacketBytes = 60;

unsigned char exclusiveOr(Bytes::const_iterator from, Bytes::const_iterator to) {
    unsigned char sum = 0;
    for (; from != to; ++from)
        sum ^= *from;
    return sum;
}

// The 8.3 names a picture may have on the card: its own, or one that climbs out of a local
// directory one or two levels.
const char* const cardNames[] = {"DCP0000?JPG", "../ABCDEJPG", "../../ABJPG"};

class DC210Reference : public fuzzcamera::ReferenceCamera {
public:
    DC210Reference(const fuzzcamera::ReferenceInput& input, std::filesystem::path folder)
        : ReferenceCamera(input.faults, std::move(folder)) {
        const unsigned style = (input.options >> 4) % 3;
        for (std::size_t i = 0; i < input.pictures.size(); ++i) {
            std::string card = i == 0 ? cardNames[style] : cardNames[0];
            if (card[7] == '?')
                card[7] = static_cast<char>('1' + i);
            cardTexts.push_back(card);
            pictures.push_back({card.substr(0, 8) + "." + card.substr(8), input.pictures[i]});
        }
    }

private:
    enum class State { command, hostPacket, acknowledgement };
    struct Stream {
        Bytes data;
        std::size_t packetBytes = 0;
        std::size_t next = 0;
        Picture* picture = nullptr;
        Bytes packet;
    };

    void hear(unsigned char byte) override {
        if (state == State::acknowledgement) {
            if (byte == packetAccepted) {
                accepted();
                return;
            }
            if (byte == checksumWrong) {
                send(stream.packet);
                return;
            }
            // The host has given up on the data; this is its next command.
            state = State::command;
        }
        if (state == State::hostPacket && heard.empty() && byte != hostPacketStart)
            state = State::command;
        heard.push_back(byte);
        if (state == State::hostPacket && heard.size() == hostPacketBytes) {
            const Bytes packet = std::move(heard);
            heard.clear();
            hostPacket(packet);
        } else if (state == State::command && heard.size() == 8) {
            if (heard[7] != commandEnd) {
                heard.erase(heard.begin());
                return;
            }
            const Bytes command = std::move(heard);
            heard.clear();
            commanded(command);
        }
    }

    void commanded(const Bytes& command) {
        send({commandAcknowledged});
        switch (command[0]) {
        case 0x7F:
            startStream(information(), 258, nullptr);
            break;
        case 0x4A:
            startStream(directory(), 258, nullptr);
            break;
        case 0x96:
        case 0x97:
            send({completion});
            break;
        case 0x9A:
        case 0x93:
        case 0x9D:
            pendingCode = command[0];
            thumbnailKind = command[4];
            state = State::hostPacket;
            break;
        default:
            break;
        }
    }

    void hostPacket(const Bytes& packet) {
        if (exclusiveOr(packet.begin() + 1, packet.end() - 1) != packet.back()) {
            send({checksumWrong});
            return;
        }
        state = State::command;
        send({packetAccepted});
        const std::string path(packet.begin() + 1,
                               std::find(packet.begin() + 1, packet.end() - 1, 0));
        Picture* picture = nullptr;
        for (Picture& candidate : pictures)
            if (!candidate.erased && DC210Camera::cardDirectory + candidate.fileName == path)
                picture = &candidate;
        if (!picture)
            return;
        if (pendingCode == 0x9A) {
            startStream(picture->bytes, 514, picture);
        } else if (pendingCode == 0x93) {
            Bytes thumbnail(thumbnailKind == 0 ? 3456 : 20736);
            for (std::size_t i = 0; i < thumbnail.size(); ++i)
                thumbnail[i] = static_cast<unsigned char>(i * 7);
            startStream(thumbnail, 1026, nullptr);
        } else {
            erase(*picture);
            send({completion});
        }
    }

    Bytes information() const {
        Bytes info(256);
        info[1] = 0x03;
        const std::size_t count = remaining().size();
        info[56] = static_cast<unsigned char>(count >> 8);
        info[57] = static_cast<unsigned char>(count & 0xFF);
        return info;
    }

    Bytes directory() const {
        const std::vector<std::size_t> listed = remaining();
        Bytes reply{static_cast<unsigned char>(listed.size() >> 8),
                    static_cast<unsigned char>(listed.size() & 0xFF)};
        for (std::size_t index : listed) {
            const std::string& text = cardTexts[index];
            Bytes entry(text.begin(), text.end());
            const std::size_t size = pictures[index].bytes.size();
            const Bytes rest{0x00,
                             0x60,
                             0x00,
                             0x28,
                             0x21,
                             static_cast<unsigned char>(size >> 24),
                             static_cast<unsigned char>(size >> 16),
                             static_cast<unsigned char>(size >> 8),
                             static_cast<unsigned char>(size)};
            entry.insert(entry.end(), rest.begin(), rest.end());
            reply.insert(reply.end(), entry.begin(), entry.end());
        }
        return reply;
    }

    std::vector<std::size_t> remaining() const {
        std::vector<std::size_t> listed;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            if (!pictures[i].erased)
                listed.push_back(i);
        return listed;
    }

    void startStream(Bytes data, std::size_t packetBytes, Picture* picture) {
        stream = Stream{std::move(data), packetBytes, 0, picture, {}};
        sendPacket();
    }

    void sendPacket() {
        if (stream.next >= stream.data.size()) {
            state = State::command;
            const bool intact = send({completion});
            if (intact && stream.picture)
                stream.picture->delivered = true;
            return;
        }
        const std::size_t dataBytes = stream.packetBytes - 2;
        Bytes packet{0x01};
        const auto from = stream.data.begin() + static_cast<std::ptrdiff_t>(stream.next);
        const auto to =
            stream.data.begin() +
            static_cast<std::ptrdiff_t>(std::min(stream.data.size(), stream.next + dataBytes));
        packet.insert(packet.end(), from, to);
        packet.resize(stream.packetBytes - 1, 0);
        packet.push_back(exclusiveOr(packet.begin() + 1, packet.end()));
        stream.packet = packet;
        state = State::acknowledgement;
        send(packet);
    }

    void accepted() {
        judgeFrame(stream.packet, false, [](const Bytes& read) {
            return exclusiveOr(read.begin() + 1, read.end() - 1) == read.back();
        });
        stream.next += stream.packetBytes - 2;
        sendPacket();
    }

    std::vector<std::string> cardTexts;
    State state = State::command;
    Bytes heard;
    unsigned char pendingCode = 0;
    unsigned char thumbnailKind = 0;
    Stream stream;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcamera::fuzzReference<DC210Camera, DC210Reference>(kodakDC210, data, size);
    return 0;
}
