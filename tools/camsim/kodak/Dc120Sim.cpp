/*
 * Answers the DC120's commands from the image store, on top of the framing and packet exchange in
 * KodakSim. handle() acknowledges a command and then sends its reply; for a picture download the
 * host's path packet is read in between and resolved through pictureAt().
 */
#include "Dc120Sim.h"

namespace camsim {

namespace {
const char* const cardFolder = "\\PCCARD\\DC120IMG\\";
const char* const memoryFolder = "\\MEMORY\\";
} // namespace

// Information reply: camera type at 1, card status at 30, pictures in memory at 36 and on the
// card at 56 (both big-endian).
Bytes Dc120Sim::informationReply() const {
    Bytes reply(256, 0);
    reply[1] = 120;
    reply[30] = 0x05;
    putBigEndian16(reply, 36, static_cast<unsigned>(store_.memory.size()));
    putBigEndian16(reply, 56, static_cast<unsigned>(store_.card.size()));
    return reply;
}

const Picture* Dc120Sim::pictureAt(const std::string& path) const {
    auto [folder, file] = splitPath(path);
    // splitPath keeps the trailing backslash, so the folder constants must end in one to match.
    if (sameFolder(folder, cardFolder))
        return store_.find(store_.card, file);
    if (sameFolder(folder, memoryFolder))
        return store_.find(store_.memory, file);
    return nullptr;
}

void Dc120Sim::handle(const Command& command) {
    switch (command.code) {
    case 0x96:
    case 0x97:
        if (acknowledge())
            sendCompletion();
        return;
    case 0x7F:
        // 257 is 256 data bytes plus the checksum, so the reply fills exactly one packet.
        if (acknowledge())
            sendData(informationReply(), 257);
        return;
    case 0x4A: // byte 1: 1 the card, 0 internal memory
        // The argument is tested first, so a bad one gets no 0xD1 and does not count towards
        // noAckAfter.
        if (command.arg[0] > 1 || !acknowledge())
            return;
        sendData(directoryReply(command.arg[0] == 1 ? store_.card : store_.memory), 257);
        return;
    case 0x9A: {
        if (!acknowledge())
            return;
        if (const Picture* picture = receivePicturePath())
            sendData(picture->data, 513);
        return;
    }
    default:
        return;
    }
}

} // namespace camsim
