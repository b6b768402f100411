#include "DC210Camera.h"

#include <new>
#include <vector>

#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "MainWindowServices.h"

namespace {

constexpr unsigned char cameraInfoCommand = 0x7F;
constexpr unsigned char directoryCommand = 0x4A;
constexpr std::uint32_t replyPacketBytes = 258;

// Camera information reply (256 bytes); only these bytes are read.
constexpr std::uint32_t cameraInfoBytes = 256;
constexpr std::size_t cameraTypeOffset = 1;
constexpr std::size_t pictureSizeOffset = 22;
constexpr std::size_t fileTypeOffset = 23;
constexpr std::size_t cardStatusOffset = 30;
constexpr std::size_t cameraModeOffset = 33;
constexpr std::size_t imagesOnCardOffset = 56; // big-endian 16 bits

// Directory reply: a 2-byte count we do not read, then 20 bytes per entry:
//   0-7 name (blank-filled), 8-10 extension, 11 unused, 12-13 FAT time, 14-15 FAT date,
//   16-19 size; numbers big-endian.
constexpr std::uint32_t directoryCountBytes = 2;
constexpr std::uint32_t directoryEntryBytes = 20;
constexpr std::size_t nameBytes = 8;
constexpr std::size_t extensionBytes = 3;
constexpr std::size_t timeOffset = 12;
constexpr std::size_t dateOffset = 14;
constexpr std::size_t sizeOffset = 16;

std::uint16_t bigEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::string binary8(unsigned char byte) {
    std::string text;
    for (int bit = 7; bit >= 0; --bit)
        text += (byte >> bit & 1) ? '1' : '0';
    return text;
}

// Name and extension as the camera stores them, blanks kept. The 11 bytes are one text that
// ends at a zero byte; what lies behind it counts as blanks.
std::string entryFileName(const unsigned char* entry) {
    std::string text(nameBytes + extensionBytes, ' ');
    for (std::size_t i = 0; i < text.size() && entry[i] != 0; ++i)
        text[i] = static_cast<char>(entry[i]);
    return text.substr(0, nameBytes) + "." + text.substr(nameBytes);
}

} // namespace

DC210Camera::DC210Camera(MainWindowServices* window) : KodakCamera(window) {}

DC210Camera::~DC210Camera() = default;

std::string DC210Camera::typeName() {
    return "Kodak DC210";
}

bool DC210Camera::getCameraInfo() {
    log(std::string("Retrieving camera information."));
    if (!sendCommand(cameraInfoCommand))
        return false;
    unsigned char info[cameraInfoBytes];
    if (!readData(info, cameraInfoBytes, replyPacketBytes))
        return false;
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
    std::vector<unsigned char> directory(directoryCountBytes + directoryEntryBytes * count);
    if (!readData(directory.data(), static_cast<std::uint32_t>(directory.size()), replyPacketBytes))
        return false;

    ICnrCtl& container = mainWindow->container();
    container.setRefresh(false);
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* entry =
            directory.data() + directoryCountBytes + directoryEntryBytes * i;
        const std::string fileName = entryFileName(entry);
        ImageRecord* record = nullptr;
        try {
            record = new ImageRecord(
                cardDirectory, fileName.c_str(), bigEndian32(entry + sizeOffset),
                bigEndian16(entry + dateOffset), bigEndian16(entry + timeOffset), true, false);
        } catch (const std::bad_alloc&) {
            // A record we cannot allocate is left out; the others still come.
            continue;
        }
        container.addObject(record);
    }
    container.setRefresh(true);
    container.refresh(false);
    return true;
}
