/*
 * Lists the images of a Kodak DC120, which keeps them in two stores, the memory card and internal
 * memory. getCameraInfo reads the image count of each store, and getImageList needs those counts
 * to know how long each directory reply is, so it must run second. For each store it sends the
 * directory command, reads the whole reply into a buffer and turns every entry into an ImageRecord
 * in the main window's container. Deleting images is refused.
 */
#include "DC120Camera.h"

#include <new>
#include <vector>

#include "ConnectionSettings.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "MainWindowServices.h"

namespace {

constexpr unsigned char directoryCommand = 0x4A;
constexpr unsigned char cardStore = 1; // argument byte 1 of 0x4A; 0 is internal memory
constexpr std::uint32_t replyPacketBytes = 257;

// Camera information reply (256 bytes); only these bytes are read.
constexpr std::size_t cameraTypeOffset = 1;
constexpr std::size_t cardStatusOffset = 30;
constexpr std::size_t imagesInMemoryOffset = 36; // big-endian 16 bits
constexpr std::size_t imagesOnCardOffset = 56;   // big-endian 16 bits

// Removes spaces only, at both ends; a text of nothing but spaces gives an empty string. For "  AB
// " first is 2 and the last non-blank is 3, so the length is 3 - 2 + 1 = 2.
std::string trimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// What differs between the two stores when their records are made: the directory, the flag and the
// start of the logged size line.
struct Store {
    const char* directory;
    bool onCard;
    const char* sizeLine;
};

} // namespace

DC120Camera::DC120Camera(MainWindowServices* window) : KodakCamera(window) {}

DC120Camera::~DC120Camera() = default;

std::string DC120Camera::typeName() {
    return "Kodak DC120";
}

// If the reply cannot be read, both counts keep their earlier values.
bool DC120Camera::getCameraInfo() {
    unsigned char info[cameraInfoBytes];
    if (!readCameraInfo(info, replyPacketBytes))
        return false;
    // High byte first: 0x01 0x2C means 300 images.
    imagesInMemory = bigEndian16(info + imagesInMemoryOffset);
    imagesOnCard = bigEndian16(info + imagesOnCardOffset);
    log(std::nullopt, "...camera type: " + std::to_string(info[cameraTypeOffset]));
    log(std::nullopt, "...images in memory: " + std::to_string(imagesInMemory));
    log(std::nullopt, "...images on card: " + std::to_string(imagesOnCard));
    log(std::nullopt, "...card status: 0b" + binary8(info[cardStatusOffset]));
    return true;
}

namespace {

// Reads one store's directory after its command was acknowledged; false when fewer bytes came
// than the count announces.
bool readDirectory(DC120Camera& camera, std::uint16_t count, std::vector<unsigned char>& reply) {
    // 32 bits: a store of 65535 images needs 1310702 bytes.
    reply.assign(KodakCamera::directoryCountBytes +
                     KodakCamera::directoryEntryBytes * std::uint32_t{count},
                 0);
    // The length asked for follows from our own count: 12 images need 2 + 20 * 12 = 242 bytes. An
    // empty store still sends its two count bytes.
    if (!camera.readData(reply.data(), static_cast<std::uint32_t>(reply.size()), replyPacketBytes))
        return false;
    // The camera's own count is only logged; a difference from ours changes nothing.
    camera.log(std::nullopt, "-> camera returned " +
                                 std::to_string(KodakCamera::bigEndian16(reply.data())) +
                                 " images");
    return true;
}

// One record per entry; the loop follows our count, not the one at the head of the reply.
void addRecords(DC120Camera& camera, std::uint16_t count, const std::vector<unsigned char>& reply,
                const Store& store) {
    ICnrCtl& container = camera.mainWindow->container();
    for (std::uint32_t i = 0; i < count; ++i) {
        const KodakCamera::DirectoryEntry entry = KodakCamera::directoryEntry(reply.data(), i);
        const std::string& text = entry.text;
        camera.log(std::nullopt, "-> filename == \"" + text + "\"");
        camera.log(std::nullopt, store.sizeLine + std::to_string(entry.size));
        // The entry's text holds a blank-padded name of entryNameBytes characters and then the
        // extension, without a dot. Each part is trimmed on its own, so "P1  " and "KDC" become
        // "P1.KDC". The text must have at least entryNameBytes characters, or the second substr
        // throws.
        const std::string fileName = trimBlanks(text.substr(0, KodakCamera::entryNameBytes)) + "." +
                                     trimBlanks(text.substr(KodakCamera::entryNameBytes));
        ImageRecord* record = nullptr;
        try {
            // Exactly one of the two place flags is true. This constructor also takes the next
            // object number, so records are numbered in the order they are added, the card's
            // before those in memory.
            record = new ImageRecord(store.directory, fileName.c_str(), entry.size, entry.date,
                                     entry.time, store.onCard, !store.onCard);
        } catch (const std::bad_alloc&) {
            // A record we cannot allocate is left out; the others still come.
            continue;
        }
        // From here on the container holds the record; closePort removes it with deleteAllObjects.
        container.addObject(record);
    }
}

} // namespace

bool DC120Camera::getImageList() {
    log(std::string("Retrieving image information."));
    ICnrCtl& container = mainWindow->container();
    std::vector<unsigned char> reply;

    if (mainWindow->settings().ignoreMemoryCard) {
        log(std::nullopt, std::string("...bypassing access to the memory card"));
    } else if (sendCommand(directoryCommand, cardStore)) {
        // A camera without a card does not acknowledge; internal memory still counts.
        log(std::nullopt, std::string("...getting information on images on the card"));
        // Once the card has acknowledged, an incomplete directory ends the whole listing, unlike a
        // card that does not answer at all.
        if (!readDirectory(*this, imagesOnCard, reply))
            return false;
        container.setRefresh(false);
        addRecords(*this, imagesOnCard, reply, {cardDirectory, true, "-> size == "});
    }

    log(std::nullopt, std::string("...getting information on images in memory"));
    // Without the store argument the command asks for internal memory. That store is not optional,
    // so a missing acknowledgement fails the listing.
    if (!sendCommand(directoryCommand))
        return false;
    if (!readDirectory(*this, imagesInMemory, reply))
        return false;
    addRecords(*this, imagesInMemory, reply, {memoryDirectory, false, "-> size =="});
    container.setRefresh(true);
    container.refresh(false);
    return true;
}

// Sends nothing to the camera; the false result tells the caller that the image is still there.
bool DC120Camera::deleteImage(std::uint32_t) {
    log(std::nullopt, std::string("WARNING: image delete not supported (DC120)"));
    return false;
}
