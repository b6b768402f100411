#include "Dc210Sim.h"

#include "../Thumbnails.h"

namespace camsim {

namespace {
const char* const cardFolder = "\\PCCARD\\DCIMAGES\\";
}

// Information reply: camera type at 1, picture size at 22, file type at 23, card status at 30,
// camera mode at 33, pictures on the card at 56 (big-endian).
Bytes Dc210Sim::informationReply() const {
    Bytes reply(256, 0);
    reply[1] = 210;
    reply[22] = 1;    // high resolution
    reply[23] = 3;    // JPEG
    reply[30] = 0x05; // card present and formatted
    reply[33] = 1;    // playback
    putBigEndian16(reply, 56, static_cast<unsigned>(store_.card.size()));
    return reply;
}

const Picture* Dc210Sim::pictureAt(const std::string& path) const {
    auto [folder, file] = splitPath(path);
    return sameFolder(folder, cardFolder) ? store_.find(store_.card, file) : nullptr;
}

void Dc210Sim::handle(const Command& command) {
    switch (command.code) {
    case 0x96: // open the card
    case 0x97: // close the card
        if (acknowledge())
            sendCompletion();
        return;
    case 0x7F:
        if (acknowledge())
            sendData(informationReply(), 258);
        return;
    case 0x4A:
        if (acknowledge())
            sendData(directoryReply(store_.card), 258);
        return;
    case 0x93: { // thumbnail; byte 4: 0 grayscale, 1 colour
        if (command.arg[3] > 1 || !acknowledge())
            return;
        const Picture* picture = receivePicturePath();
        if (picture == nullptr)
            return;
        sendData(command.arg[3] == 0 ? grayscaleThumbnailBytes(picture->thumbnail96)
                                     : colourThumbnailBytes(picture->thumbnail96),
                 1026);
        return;
    }
    case 0x9A: { // send one picture
        if (!acknowledge())
            return;
        if (const Picture* picture = receivePicturePath())
            sendData(picture->data, 514);
        return;
    }
    case 0x9D: { // delete one picture
        if (!acknowledge())
            return;
        std::string path;
        if (receivePicturePath(&path) == nullptr)
            return;
        store_.remove(store_.card, splitPath(path).second);
        sendCompletion();
        return;
    }
    default:
        return;
    }
}

} // namespace camsim
