/*
 * Reads the DC210's information block and turns its card directory into image records.
 * getCameraInfo has to run first, because the count it leaves in imagesOnCard sizes the directory
 * read in getImageList. Commands, packets and checksums are handled by KodakCamera, and the
 * finished records go to the main window's container.
 */
#include "DC210Camera.h"

#include <new>
#include <vector>

#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "MainWindowServices.h"

namespace {

constexpr unsigned char directoryCommand = 0x4A;
// One control byte, 256 data bytes and one checksum byte. For this camera readData accepts only
// 18, 258, 514 or 1026.
constexpr std::uint32_t replyPacketBytes = 258;

// Camera information reply (256 bytes); only these bytes are read.
constexpr std::size_t cameraTypeOffset = 1;
constexpr std::size_t pictureSizeOffset = 22;
constexpr std::size_t fileTypeOffset = 23;
constexpr std::size_t cardStatusOffset = 30;
constexpr std::size_t cameraModeOffset = 33;
constexpr std::size_t imagesOnCardOffset = 56; // big-endian 16 bits

} // namespace

DC210Camera::DC210Camera(MainWindowServices* window) : KodakCamera(window) {}

DC210Camera::~DC210Camera() = default;

std::string DC210Camera::typeName() {
    return "Kodak DC210";
}

bool DC210Camera::getCameraInfo() {
    unsigned char info[cameraInfoBytes];
    if (!readCameraInfo(info, replyPacketBytes))
        return false;
    // Cleared here because no memory count is taken from the reply; a value from an earlier call
    // must not survive.
    imagesInMemory = 0;
    imagesOnCard = bigEndian16(info + imagesOnCardOffset);
    log(std::nullopt, "...camera type: " + std::to_string(info[cameraTypeOffset]));
    log(std::nullopt, "...picture size: " + std::to_string(info[pictureSizeOffset]));
    log(std::nullopt, "...file type: " + std::to_string(info[fileTypeOffset]));
    log(std::nullopt, "...images on card: " + std::to_string(imagesOnCard));
    log(std::nullopt, "...camera mode: " + std::to_string(info[cameraModeOffset]));
    log(std::nullopt, "...card status: 0b" + binary8(info[cardStatusOffset]));
    return true;
}

bool DC210Camera::getImageList() {
    log(std::string("Retrieving image information."));
    if (!sendCommand(directoryCommand))
        return false;
    // 32 bits: a card of 65535 images needs 1310702 bytes.
    const std::uint32_t count = imagesOnCard;
    // The reply's own count is not read.
    std::vector<unsigned char> directory(directoryCountBytes + directoryEntryBytes * count);
    // With no images the count bytes are still read, so the reply and its completion byte do not
    // stay on the line to be taken for the next command's answer.
    if (!readData(directory.data(), static_cast<std::uint32_t>(directory.size()), replyPacketBytes))
        return false;

    ICnrCtl& container = mainWindow->container();
    container.setRefresh(false);
    for (std::uint32_t i = 0; i < count; ++i) {
        const DirectoryEntry entry = directoryEntry(directory.data(), i);
        // Blanks kept, as the camera stores the name.
        const std::string fileName =
            entry.text.substr(0, entryNameBytes) + "." + entry.text.substr(entryNameBytes);
        ImageRecord* record = nullptr;
        try {
            // The two flags mark the picture as on the card and not in internal memory.
            record = new ImageRecord(cardDirectory, fileName.c_str(), entry.size, entry.date,
                                     entry.time, true, false);
        } catch (const std::bad_alloc&) {
            // A record we cannot allocate is left out; the others still come.
            continue;
        }
        container.addObject(record);
    }
    // Every path through the loop reaches this point, a skipped record included, so repainting
    // cannot stay switched off.
    container.setRefresh(true);
    container.refresh(false);
    return true;
}
