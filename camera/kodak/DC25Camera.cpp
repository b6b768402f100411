#include "DC25Camera.h"

#include <mutex>
#include <new>
#include <vector>

#include "ConnectionSettings.h"
#include "Dos.h"
#include "ICnrCtl.h"
#include "ICurrentThread.h"
#include "ImageRecord.h"
#include "MainWindowServices.h"

namespace {

// Picture commands: code, 0, picture number high, low, 0, 0, 0, 0x1A.
constexpr unsigned char cardInfoCommand = 0x65;
constexpr unsigned char memoryInfoCommand = 0x55;
constexpr unsigned char cardThumbnailCommand = 0x66;
constexpr unsigned char memoryThumbnailCommand = 0x56;

// The camera wants a pause before every picture command.
constexpr unsigned long pictureCommandPauseMs = 100;

// Camera information reply (256 bytes in 257-byte packets). The four counts are little-endian
// at odd offsets, unlike every other number the camera sends; each store's count is the sum of
// its two parts.
constexpr std::uint32_t cameraInfoPacketBytes = 257;
constexpr std::size_t cameraTypeOffset = 1;
constexpr std::size_t memoryCountOffsets[] = {17, 19};
constexpr std::size_t cardCountOffsets[] = {25, 27};

// Picture information: the file size, big-endian 32 bits, is all we read.
struct InfoReply {
    unsigned char command;
    std::uint32_t bytes;
    std::uint32_t packetBytes;
    std::size_t sizeOffset;
    const char* prefix; // of the "...adding image #" line
};
constexpr InfoReply cardInfo{cardInfoCommand, 1024, 1025, 658, "c"};
constexpr InfoReply memoryInfo{memoryInfoCommand, 256, 257, 8, "m"};

// Colour thumbnail: 60 rows of 80 red-green-blue pixels, top row first, then 960 bytes we skip.
constexpr std::uint32_t thumbnailReplyBytes = 15360;
constexpr std::uint32_t thumbnailPacketBytes = 1025;
constexpr int smallWidth = 80;
constexpr int smallHeight = 60;
constexpr int smallRowBytes = smallWidth * 3;
constexpr int leftMargin = (thumbnailWidth - smallWidth) / 2;  // 8
constexpr int topMargin = (thumbnailHeight - smallHeight) / 2; // 6

constexpr unsigned char lineDataBits = 8;
constexpr unsigned char lineEvenParity = 2;
constexpr unsigned char lineOneStopBit = 0;

std::uint16_t littleEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

bool sendPictureCommand(KodakCamera& camera, unsigned char code, std::uint16_t number) {
    return camera.sendCommand(code, 0, static_cast<unsigned char>(number >> 8),
                              static_cast<unsigned char>(number & 0xFF));
}

// Lists pictures 1 to count of one store; stops at the first that fails. Repainting is off
// while the records arrive.
bool listStore(DC25Camera& camera, std::uint16_t count, const InfoReply& reply, bool onCard) {
    ICnrCtl& container = camera.mainWindow->container();
    const std::uint32_t numberBase = onCard ? DC25Camera::cardNumberBase : 0;
    std::vector<unsigned char> info(reply.bytes);
    bool result = true;
    container.setRefresh(false);
    for (std::uint32_t n = 1; n <= count; ++n) {
        ICurrentThread::sleep(pictureCommandPauseMs);
        if (!sendPictureCommand(camera, reply.command, static_cast<std::uint16_t>(n)) ||
            !camera.readData(info.data(), reply.bytes, reply.packetBytes)) {
            result = false;
            break;
        }
        const std::uint32_t size = KodakCamera::bigEndian32(info.data() + reply.sizeOffset);
        const std::uint32_t number = numberBase + n;
        camera.log(std::nullopt, std::string("...adding image #") + reply.prefix +
                                     std::to_string(number) + ", " + std::to_string(size) +
                                     " bytes");
        ImageRecord* record = nullptr;
        try {
            record = new ImageRecord(number, size, onCard, !onCard);
        } catch (const std::bad_alloc&) {
            // A record we cannot allocate is left out; the others still come.
            continue;
        }
        container.addObject(record);
    }
    container.setRefresh(true);
    container.refresh(false);
    return result;
}

} // namespace

DC25Camera::DC25Camera(MainWindowServices* window) : KodakCamera(window) {}

DC25Camera::~DC25Camera() = default;

bool DC25Camera::openPort(std::uint32_t) {
    // The line setting below is the platform's to report on too (no parity on a pseudo-terminal).
    PlatformNotes notes(this);
    // The camera always wakes at 9600; the speed switch raises it afterwards.
    if (!Camera::openPort(9600))
        return false;
    log(std::nullopt, std::string("...resetting serial line control to 8/even/1..."));
    unsigned char line[3] = {lineDataBits, lineEvenParity, lineOneStopBit};
    ULONG parmLength = sizeof line;
    const APIRET rc = DosDevIOCtl(portHandle, IOCTL_ASYNC, ASYNC_SETLINECTRL, line, sizeof line,
                                  &parmLength, nullptr, 0, nullptr);
    if (rc != 0) {
        log(std::nullopt, "...ERROR: rc==" + std::to_string(rc));
        return false;
    }
    return true;
}

bool DC25Camera::openCard() {
    return Camera::openCard();
}

bool DC25Camera::closeCard() {
    return Camera::closeCard();
}

std::string DC25Camera::typeName() {
    return "Kodak DC25";
}

bool DC25Camera::getCameraInfo() {
    unsigned char info[cameraInfoBytes];
    if (!readCameraInfo(info, cameraInfoPacketBytes))
        return false;
    imagesInMemory = static_cast<std::uint16_t>(littleEndian16(info + memoryCountOffsets[0]) +
                                                littleEndian16(info + memoryCountOffsets[1]));
    imagesOnCard = static_cast<std::uint16_t>(littleEndian16(info + cardCountOffsets[0]) +
                                              littleEndian16(info + cardCountOffsets[1]));
    log(std::nullopt, "...camera type: " + std::to_string(info[cameraTypeOffset]));
    log(std::nullopt, "...images in memory: " + std::to_string(imagesInMemory));
    log(std::nullopt, "...images on card: " + std::to_string(imagesOnCard));
    return true;
}

bool DC25Camera::getImageList() {
    log(std::string("Retrieving image information."));
    if (mainWindow->settings().ignoreMemoryCard)
        log(std::nullopt, std::string("...bypassing access to the memory card"));
    else if (!listStore(*this, imagesOnCard, cardInfo, true))
        return false;
    return listStore(*this, imagesInMemory, memoryInfo, false);
}

bool DC25Camera::getColourThumbnail(std::uint32_t objectNumber) {
    log("Retrieving colour thumbnail for image " + std::to_string(objectNumber) + ".");
    ImageRecord* record = findImageRecord(objectNumber);
    if (!record)
        return false;
    // 16 bits on the wire: a card record's number less 500 gives the camera's own.
    const bool onCard = record->onCard;
    const std::uint16_t number =
        static_cast<std::uint16_t>(onCard ? objectNumber - cardNumberBase : objectNumber);
    if (!sendPictureCommand(*this, onCard ? cardThumbnailCommand : memoryThumbnailCommand, number))
        return false;
    std::vector<unsigned char> data(thumbnailReplyBytes);
    if (!readData(data.data(), thumbnailReplyBytes, thumbnailPacketBytes))
        return false;
    {
        std::lock_guard<std::mutex> hold(record->thumbnailLock);
        unsigned char* bits = record->paintableThumbnail();
        if (!bits)
            return false;
        // Camera row r, top first, is drawn as row 6 + r from the top: stored row 65 - r, as our
        // rows run bottom first, in blue, green, red.
        for (int row = 0; row < smallHeight; ++row) {
            unsigned char* out =
                bits + (thumbnailHeight - 1 - topMargin - row) * thumbnailRowBytes + 3 * leftMargin;
            const unsigned char* in = data.data() + row * smallRowBytes;
            copyRgbAsBgr(out, in, smallWidth);
        }
    }
    record->refresh();
    return true;
}

bool DC25Camera::deleteImage(std::uint32_t) {
    log(std::nullopt, std::string("WARNING: image delete not supported (DC25)"));
    return false;
}
