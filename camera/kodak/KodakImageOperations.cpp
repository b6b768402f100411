// The Kodak family's image operations: transfer, the two DC210 thumbnails and delete.

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "CameraRequest.h"
#include "ConnectionSettings.h"
#include "Dos.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "KodakCamera.h"
#include "MainWindowServices.h"

namespace {

constexpr unsigned char thumbnailCommand = 0x93;
constexpr unsigned char transferCommand = 0x9A;
constexpr unsigned char deleteCommand = 0x9D;
constexpr unsigned char dc25CardTransferCommand = 0x61;
constexpr unsigned char dc25MemoryTransferCommand = 0x51;
constexpr unsigned char completion = 0x00;

constexpr std::uint32_t thumbnailPacketBytes = 1026;
constexpr std::uint32_t grayscaleThumbnailBytes = 3456;
constexpr std::uint32_t colourThumbnailBytes = 20736;
constexpr int grayscaleRowBytes = thumbnailWidth / 2;

std::uint32_t transferPacketBytes(std::uint16_t cameraType) {
    switch (cameraType) {
    case kodakDC210:
        return 514;
    case kodakDC120:
        return 513;
    default:
        return 1025;
    }
}

bool endsWithKdc(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail == ".KDC";
}

// Sends the path packet that follows an acknowledged command. The payload was built (and its
// length checked) before the command went out, so the camera is never left waiting for it.
bool sendPath(KodakCamera& camera, const std::string& path, const unsigned char* payload) {
    camera.log(std::nullopt, "filename == \"" + path + "\"");
    return camera.writePacket(payload, KodakCamera::pathPayloadBytes);
}

// The camera's path of a record, as a payload; false (with a log line) when it does not fit.
bool pathPayloadFor(KodakCamera& camera, const ImageRecord& record, std::string& path,
                    unsigned char* payload) {
    path = record.cameraDirectory + record.fileName;
    if (KodakCamera::makePathPayload(path, payload))
        return true;
    camera.log(std::nullopt, "...ERROR: the path \"" + path + "\" is too long for the camera");
    return false;
}

} // namespace

bool KodakCamera::transferImage(std::uint32_t objectNumber) {
    log("Retrieving the image " + std::to_string(objectNumber) + " from the camera.");
    ConnectionSettings& settings = mainWindow->settings();

    bool result = false;
    std::string localPath;
    std::uint32_t size = 0;
    ImageRecord* record = findImageRecord(objectNumber);
    if (record && !isPlainFileName(record->fileName)) {
        log(std::nullopt, std::string("...ERROR: the camera's file name is not a plain file "
                                      "name; nothing is written"));
        record = nullptr;
    }
    if (record) {
        localPath = settings.directory.text() + record->fileName;
        HFILE file = NULLHANDLE;
        std::string cameraPath;
        unsigned char payload[pathPayloadBytes];
        const std::optional<std::uint32_t> parsed = parseSize(record->sizeText);
        std::unique_ptr<unsigned char[]> buffer;
        // Settled before the target is opened and the camera asked, so a size we cannot hold
        // neither empties a file on disk nor leaves the camera sending into the void.
        if (parsed && *parsed <= maxDataBytes) {
            size = *parsed;
            buffer = allocateData(size);
        }
        TransferFile target = TransferFile::failed;
        if (!buffer) {
            log(std::nullopt,
                "...ERROR: cannot hold an image of " + record->sizeText + " bytes in memory");
        } else if ((target = openTransferFile(localPath, file)) != TransferFile::opened) {
            // An existing file counts as this image's copy; any other failure has said what
            // failed, and nothing was written.
            return target == TransferFile::exists;
        } else if (cameraType == kodakDC25 || pathPayloadFor(*this, *record, cameraPath, payload)) {
            bool asked = false;
            if (cameraType == kodakDC25) {
                const std::uint16_t number = static_cast<std::uint16_t>(record->cameraNumber);
                const std::uint16_t wire =
                    record->onCard ? static_cast<std::uint16_t>(number - 500) : number;
                asked = sendCommand(
                    record->onCard ? dc25CardTransferCommand : dc25MemoryTransferCommand, 0,
                    static_cast<unsigned char>(wire >> 8), static_cast<unsigned char>(wire & 0xFF));
            } else {
                asked = sendCommand(transferCommand) && sendPath(*this, cameraPath, payload);
            }
            if (asked && readData(buffer.get(), size, transferPacketBytes(cameraType))) {
                if (saveTransferFile(file, std::move(buffer), size, localPath)) {
                    record->markTransferred();
                    result = true;
                }
            }
        }
        if (file != NULLHANDLE)
            DosClose(file);
    }

    if (result) {
        setFileDate(localPath, record);
        if (endsWithKdc(record->fileName) && settings.convertKdcToJpg)
            convertKdcFile(localPath, size);
        if (settings.deleteAfterTransfer && cameraType == kodakDC210)
            postRequest(deleteRequest, objectNumber);
        log(std::string());
    } else {
        log(std::string("Unable to transfer file."));
    }
    return result;
}

namespace {

// Fetches one thumbnail's camera bytes: command 0x93 with the kind in argument byte 4, the path
// packet, then the data in 1026-byte packets.
bool readThumbnail(KodakCamera& camera, const ImageRecord& record, unsigned char kind,
                   std::vector<unsigned char>& data) {
    std::string path;
    unsigned char payload[KodakCamera::pathPayloadBytes];
    if (!pathPayloadFor(camera, record, path, payload))
        return false;
    if (!camera.sendCommand(thumbnailCommand, 0, 0, 0, kind) || !sendPath(camera, path, payload))
        return false;
    return camera.readData(data.data(), static_cast<std::uint32_t>(data.size()),
                           thumbnailPacketBytes);
}

// Camera rows run top first, two 4-bit pixels per byte, the left one in the low bits.
void paintGrayscale(unsigned char* bits, const unsigned char* data) {
    for (int row = 0; row < thumbnailHeight; ++row) {
        unsigned char* out = bits + (thumbnailHeight - 1 - row) * thumbnailRowBytes;
        const unsigned char* in = data + row * grayscaleRowBytes;
        for (int i = 0; i < grayscaleRowBytes; ++i) {
            const unsigned char left = static_cast<unsigned char>((in[i] & 0x0F) * 17);
            const unsigned char right = static_cast<unsigned char>((in[i] >> 4) * 17);
            std::fill_n(out + 6 * i, 3, left);
            std::fill_n(out + 6 * i + 3, 3, right);
        }
    }
}

// Camera rows run top first in red, green, blue; ours bottom first in blue, green, red.
void paintColour(unsigned char* bits, const unsigned char* data) {
    for (int row = 0; row < thumbnailHeight; ++row) {
        unsigned char* out = bits + (thumbnailHeight - 1 - row) * thumbnailRowBytes;
        Camera::copyRgbAsBgr(out, data + row * thumbnailRowBytes, thumbnailWidth);
    }
}

struct ThumbnailKind {
    const char* word;       // in the status text
    unsigned char argument; // argument byte 4 of the command
    std::uint32_t bytes;
    void (*paint)(unsigned char* bits, const unsigned char* data);
};

constexpr ThumbnailKind grayscaleThumbnail{"grayscale", 0, grayscaleThumbnailBytes, paintGrayscale};
constexpr ThumbnailKind colourThumbnail{"colour", 1, colourThumbnailBytes, paintColour};

// Both thumbnails: the status text, the record, the camera's bytes, then the record's bitmap,
// painted under its lock and shown.
bool fetchThumbnail(KodakCamera& camera, std::uint32_t objectNumber, const ThumbnailKind& kind) {
    camera.log("Retrieving " + std::string(kind.word) + " thumbnail for image " +
               std::to_string(objectNumber) + ".");
    ImageRecord* record = findImageRecord(objectNumber);
    if (!record)
        return false;
    std::vector<unsigned char> data(kind.bytes);
    if (!readThumbnail(camera, *record, kind.argument, data))
        return false;
    {
        std::lock_guard<std::mutex> hold(record->thumbnailLock);
        unsigned char* bits = record->paintableThumbnail();
        if (!bits)
            return false;
        kind.paint(bits, data.data());
    }
    record->refresh();
    return true;
}

} // namespace

bool KodakCamera::getGrayscaleThumbnail(std::uint32_t objectNumber) {
    return fetchThumbnail(*this, objectNumber, grayscaleThumbnail);
}

bool KodakCamera::getColourThumbnail(std::uint32_t objectNumber) {
    return fetchThumbnail(*this, objectNumber, colourThumbnail);
}

bool KodakCamera::deleteImage(std::uint32_t objectNumber) {
    log("Deleting the image " + std::to_string(objectNumber) + " from the camera.");
    ImageRecord* record = findImageRecord(objectNumber);
    if (!record)
        return false;
    std::string path;
    unsigned char payload[pathPayloadBytes];
    if (!pathPayloadFor(*this, *record, path, payload))
        return false;
    if (!sendCommand(deleteCommand) || !sendPath(*this, path, payload) ||
        !waitForResponse(completion))
        return false;
    mainWindow->container().deleteObject(record);
    return true;
}
