#include "Dc25Sim.h"

#include "../Thumbnails.h"

namespace camsim {

namespace {
constexpr size_t thumbnailReplySize = 15360; // 80 × 60 RGB, then 960 unused bytes
}

// Information reply: camera type at 1; the memory count as two little-endian parts at 17 and
// 19, the card count likewise at 25 and 27. Both parts are used, so a reader that takes one
// of them, or reads them big-endian, counts wrong.
Bytes Dc25Sim::informationReply() const {
    Bytes reply(256, 0);
    reply[1] = 25;
    auto memory = static_cast<unsigned>(store_.memory.size());
    auto card = static_cast<unsigned>(store_.card.size());
    putLittleEndian16(reply, 17, (memory + 1) / 2);
    putLittleEndian16(reply, 19, memory / 2);
    putLittleEndian16(reply, 25, (card + 1) / 2);
    putLittleEndian16(reply, 27, card / 2);
    return reply;
}

const Picture* Dc25Sim::numbered(const std::vector<Picture>& pictures, unsigned n) {
    return n >= 1 && n <= pictures.size() ? &pictures[n - 1] : nullptr;
}

void Dc25Sim::handle(const Command& command) {
    const bool card = (command.code & 0xF0) == 0x60;
    const Picture* picture = numbered(card ? store_.card : store_.memory, command.number());
    switch (command.code) {
    case 0x7F:
        if (acknowledge())
            sendData(informationReply(), 257);
        return;
    case 0x65: { // card picture information: size at 658 (big-endian)
        if (picture == nullptr || !acknowledge())
            return;
        Bytes reply(1024, 0);
        putBigEndian32(reply, 658, static_cast<std::uint32_t>(picture->data.size()));
        sendData(reply, 1025);
        return;
    }
    case 0x55: { // memory picture information: size at 8 (big-endian)
        if (picture == nullptr || !acknowledge())
            return;
        Bytes reply(256, 0);
        putBigEndian32(reply, 8, static_cast<std::uint32_t>(picture->data.size()));
        sendData(reply, 257);
        return;
    }
    case 0x66:
    case 0x56: {
        if (picture == nullptr || !acknowledge())
            return;
        Bytes reply = colourThumbnailBytes(picture->thumbnail80);
        reply.resize(thumbnailReplySize, 0);
        sendData(reply, 1025);
        return;
    }
    case 0x61:
    case 0x51:
        if (picture == nullptr || !acknowledge())
            return;
        sendData(picture->data, 1025);
        return;
    default:
        return;
    }
}

} // namespace camsim
