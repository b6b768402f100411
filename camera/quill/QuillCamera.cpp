// The Quill family driver: camera information, the image list, transfers, JFIF thumbnails
// decoded into the records' bitmaps, and deletion.

#include "QuillCamera.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include <jpeglib.h>

#include "CameraRequest.h"
#include "ConnectionSettings.h"
#include "Dos.h"
#include "ICnrCtl.h"
#include "ImageRecord.h"
#include "MainWindowServices.h"

namespace {

constexpr unsigned char currentImageRegister = 4;
constexpr unsigned char imageCountRegister = 10;
constexpr unsigned char imageSizeRegister = 12;
constexpr unsigned char thumbnailSizeRegister = 13;
constexpr unsigned char imageDataRegister = 14;
constexpr unsigned char thumbnailDataRegister = 15;
constexpr unsigned char deleteAction = 7;

// Write only, deny writers, sequential, fail on error.
constexpr ULONG fileOpenMode =
    OPEN_FLAGS_FAIL_ON_ERROR | OPEN_FLAGS_SEQUENTIAL | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY;

// An 80 x 60 thumbnail sits in the middle of the 96 x 72 bitmap: 8 pixels in from the sides,
// 6 lines down from the top.
constexpr int thumbnailLeft = 8;
constexpr int thumbnailTop = 6;
constexpr int placedWidth = thumbnailWidth - 2 * thumbnailLeft;
constexpr int placedLines = thumbnailHeight - thumbnailTop;

// The cameras send 80 x 60 and the bitmap shows at most 80 x 66 of it. A header that declares
// more than 1024 pixels a side is no thumbnail: decoding it would buffer, or at least decode,
// lines nobody sees (a progressive 65500 x 65500 picture asks libjpeg for gigabytes).
constexpr JDIMENSION maxThumbnailSide = 1024;
// What libjpeg may hold for one decode; a progressive 1024 x 1024 picture needs about 6 MB.
constexpr long maxDecodeMemoryBytes = 32L * 1024 * 1024;

std::string thumbnailFileName(std::uint32_t objectNumber) {
    char text[24];
    std::snprintf(text, sizeof text, "t%07u.jpg", static_cast<unsigned>(objectNumber));
    return text;
}

// A buffer for size bytes from the camera, or null (with a log line) when it cannot be held.
std::unique_ptr<unsigned char[]> dataBuffer(QuillCamera& camera, std::uint32_t size) {
    std::unique_ptr<unsigned char[]> buffer = Camera::allocateData(size);
    if (!buffer)
        camera.log(std::nullopt,
                   "...ERROR: cannot hold " + std::to_string(size) + " bytes in memory");
    return buffer;
}

// The library's standard error manager ends the process on a fatal error; ours returns to the
// decode, which then gives up on this one thumbnail.
struct DecodeError {
    jpeg_error_mgr manager; // first, so the library's pointer is ours too
    std::jmp_buf jump;
    QuillCamera* camera;
};

void logLibraryMessage(j_common_ptr info, const char* prefix) {
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    reinterpret_cast<DecodeError*>(info->err)->camera->log(std::nullopt,
                                                           std::string(prefix) + message);
}

void decodeFailed(j_common_ptr info) {
    logLibraryMessage(info, "...ERROR: JPEG library: ");
    std::longjmp(reinterpret_cast<DecodeError*>(info->err)->jump, 1);
}

void decodeWarning(j_common_ptr info) {
    logLibraryMessage(info, "...WARNING: JPEG library: ");
}

// Decoded line `line` (0 at the top) into the bitmap, red-green-blue turned into blue-green-red;
// at most 80 pixels and never more bytes than the line holds.
void placeLine(ImageRecord& record, JDIMENSION line, const JSAMPLE* samples,
               std::size_t lineBytes) {
    std::lock_guard<std::mutex> hold(record.thumbnailLock);
    unsigned char* bits = record.paintableThumbnail();
    if (!bits)
        return;
    unsigned char* out =
        bits + (thumbnailHeight - 1 - thumbnailTop - static_cast<int>(line)) * thumbnailRowBytes +
        3 * thumbnailLeft;
    Camera::copyRgbAsBgr(out, samples,
                         std::min(static_cast<std::size_t>(placedWidth), lineBytes / 3));
}

enum class Decode { unopened, done, abandoned };

Decode abandonDecode(jpeg_decompress_struct& info, std::FILE* stream, ImageRecord& record) {
    jpeg_destroy_decompress(&info);
    if (stream)
        std::fclose(stream);
    record.refresh();
    return Decode::abandoned;
}

// Nothing with a destructor may live in this frame across the library's calls: a fatal error
// comes back here through longjmp.
Decode decodeThumbnail(QuillCamera& camera, const char* path, ImageRecord& record) {
    jpeg_decompress_struct info{};
    DecodeError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = decodeFailed;
    error.manager.output_message = decodeWarning;
    error.camera = &camera;
    std::FILE* volatile stream = nullptr;
    if (setjmp(error.jump))
        return abandonDecode(info, stream, record);
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = maxDecodeMemoryBytes;
    stream = std::fopen(path, "rb");
    if (!stream) {
        jpeg_destroy_decompress(&info);
        return Decode::unopened;
    }
    camera.log(std::string("Creating thumbnail bitmap."));
    jpeg_stdio_src(&info, stream);
    jpeg_read_header(&info, TRUE);
    if (info.image_width > maxThumbnailSide || info.image_height > maxThumbnailSide) {
        camera.log(std::nullopt, "...ERROR: the thumbnail declares " +
                                     std::to_string(info.image_width) + " x " +
                                     std::to_string(info.image_height) + " pixels, more than " +
                                     std::to_string(maxThumbnailSide) + " a side");
        return abandonDecode(info, stream, record);
    }
    // Grayscale and RGB files come as red, green, blue too; a colour space the library cannot
    // turn into RGB fails in jpeg_start_decompress like a damaged file.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t lineBytes = static_cast<std::size_t>(info.output_width) *
                                  static_cast<std::size_t>(info.output_components);
    JSAMPARRAY lines = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                 static_cast<JDIMENSION>(lineBytes), 1);
    // Lines below the placed area would be decoded only to be dropped.
    const JDIMENSION wanted = std::min(info.output_height, static_cast<JDIMENSION>(placedLines));
    while (info.output_scanline < wanted) {
        const JDIMENSION line = info.output_scanline;
        // A file source never suspends; a line that does not come ends the loop regardless.
        if (jpeg_read_scanlines(&info, lines, 1) != 1)
            break;
        placeLine(record, line, lines[0], lineBytes);
    }
    record.refresh();
    if (info.output_scanline == info.output_height)
        jpeg_finish_decompress(&info);
    else
        jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(stream);
    return Decode::done;
}

} // namespace

QuillCamera::QuillCamera(MainWindowServices* window) : Camera(window) {}

QuillCamera::~QuillCamera() = default;

std::string QuillCamera::typeName() {
    return "Quill";
}

bool QuillCamera::getCameraInfo() {
    log(std::string("Retrieving camera information."));
    imagesInMemory = 0;
    imagesOnCard = 0;
    // A new listing follows; whatever an earlier connection left unsettled is gone with it.
    unconfirmedDelete.reset();
    return readRegister16(imageCountRegister, imagesInMemory);
}

bool QuillCamera::getImageList() {
    ICnrCtl& container = mainWindow->container();
    container.setRefresh(false);
    const std::uint32_t count = imagesInMemory;
    // Each silent selection or size read costs a whole read time-out; a camera that has gone
    // away, or answers only now and then, would keep us here for hours. A wrong answer is an
    // answer.
    int unanswered = 0;
    int unansweredInAll = 0;
    auto giveUp = [&](const std::string& detail) {
        log(std::string("Camera does not answer; listing given up."), "...ERROR: " + detail);
        container.setRefresh(true);
        container.refresh(false);
        return false;
    };
    for (std::uint32_t i = 1; i <= count; ++i) {
        unsigned char answer = 0;
        if (!setRegister(currentImageRegister, i, false, &answer)) {
            log(std::nullopt, "ERROR; could not select image #" + std::to_string(i));
            unanswered = answer == 0 ? unanswered + 1 : 0;
            if (answer == 0)
                ++unansweredInAll;
            if (unanswered >= maxUnansweredSelections)
                return giveUp(std::to_string(unanswered) +
                              " images in a row could not be selected, no answer");
            if (unansweredInAll >= maxUnansweredSelectionsInAll)
                return giveUp(std::to_string(unansweredInAll) +
                              " images in all could not be selected, no answer");
            continue;
        }
        unanswered = 0;
        std::uint32_t size = 0;
        if (!readRegister(imageSizeRegister, size)) {
            log(std::nullopt, "ERROR; could not determine size of image #" + std::to_string(i));
            if (++unansweredInAll >= maxUnansweredSelectionsInAll)
                return giveUp(std::to_string(unansweredInAll) +
                              " images in all could not be selected or sized");
            continue;
        }
        log(std::nullopt,
            "...adding image #" + std::to_string(i) + " with a size of " + std::to_string(size));
        ImageRecord* record = nullptr;
        try {
            record = new ImageRecord(i, size);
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

bool QuillCamera::transferImage(std::uint32_t objectNumber) {
    log("Retrieving the image " + std::to_string(objectNumber) + " from the camera.");
    ConnectionSettings& settings = mainWindow->settings();
    ImageRecord* record = settleUnconfirmedDelete() ? findImageRecord(objectNumber) : nullptr;
    bool result = false;
    std::string path;
    if (record) {
        path = settings.directory.text() + record->fileName;
        // Settled before the target is opened: a size we cannot hold must not empty a file.
        const std::optional<std::uint32_t> size = parseSize(record->sizeText);
        std::unique_ptr<unsigned char[]> buffer;
        if (size)
            buffer = dataBuffer(*this, *size);
        else
            log(std::nullopt, "...ERROR: the size \"" + record->sizeText + "\" is no number");
        HFILE file = NULLHANDLE;
        if (buffer) {
            const TransferFile target = openTransferFile(path, file);
            // An existing file counts as this image's copy; any other failure has said what
            // failed, and nothing was written.
            if (target != TransferFile::opened)
                return target == TransferFile::exists;
        }
        if (buffer && setRegister(currentImageRegister, record->cameraNumber) &&
            readData(imageDataRegister, buffer.get(), *size)) {
            if (saveTransferFile(file, std::move(buffer), *size, path)) {
                record->markTransferred();
                result = true;
            }
        }
        if (file != NULLHANDLE)
            DosClose(file);
    }

    if (!result) {
        log(std::string("Unable to transfer file."));
        return false;
    }
    setFileDate(path, record);
    if (settings.deleteAfterTransfer)
        postRequest(deleteRequest, objectNumber);
    log(std::string());
    return true;
}

bool QuillCamera::getColourThumbnail(std::uint32_t objectNumber) {
    log("Retrieving the thumbnail " + std::to_string(objectNumber) + " from the camera.");
    ImageRecord* record = settleUnconfirmedDelete() ? findImageRecord(objectNumber) : nullptr;
    if (!record) {
        log(std::string("Unable to transfer thumbnail."));
        return false;
    }
    ConnectionSettings& settings = mainWindow->settings();
    const std::string name = settings.directory.text() + thumbnailFileName(objectNumber);
    // Written beside its name and put under it once whole, as a picture is.
    const std::string partial = partialPath(name);

    bool fetched = false;
    bool wroteAll = false;
    HFILE file = NULLHANDLE;
    ULONG action = 0;
    const APIRET rc =
        DosOpen(partial.c_str(), &file, &action, 0, FILE_NORMAL,
                OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS, fileOpenMode, nullptr);
    if (rc != 0) {
        log(std::string("Thumbnail file could not be opened."),
            "...ERROR: DosOpen() returned rc==" + std::to_string(rc));
    } else {
        std::uint32_t size = 0;
        if (setRegister(currentImageRegister, record->cameraNumber) &&
            readRegister(thumbnailSizeRegister, size)) {
            std::unique_ptr<unsigned char[]> buffer = dataBuffer(*this, size);
            if (buffer && readData(thumbnailDataRegister, buffer.get(), size)) {
                ULONG written = 0;
                DosWrite(file, buffer.get(), size, &written);
                if (written == size)
                    wroteAll = true;
                else
                    log(std::string("Unable to save the thumbnail file."),
                        "...ERROR: wrote " + std::to_string(written) + " of " +
                            std::to_string(size) + " bytes");
            }
        }
        const std::string error = closePartialFile(file, name, true, wroteAll);
        if (!error.empty())
            log(std::string("Unable to save the thumbnail file."), error);
        else if (wroteAll) {
            log(std::string("Finished transfering thumbnail."));
            fetched = true;
        }
        if (!fetched)
            DosDelete(partial.c_str());
    }

    if (!fetched) {
        log(std::string("Unable to transfer thumbnail."));
    } else {
        switch (decodeThumbnail(*this, name.c_str(), *record)) {
        case Decode::unopened:
            log(std::string("Unable to open JFIF/JPEG thumbnail."));
            break;
        case Decode::abandoned:
            // The file came complete; what it held is the camera's affair, and whatever lines
            // decoded before the damage stay in the bitmap.
            log(std::nullopt, std::string("...ERROR: the thumbnail could not be decoded"));
            break;
        case Decode::done:
            break;
        }
    }
    if (!(settings.keepThumbnails && fetched))
        DosDelete(name.c_str());
    return fetched;
}

bool QuillCamera::getGrayscaleThumbnail(std::uint32_t) {
    log(std::nullopt, std::string("WARNING; grayscale thumbnail function not supported"));
    return false;
}

namespace {

constexpr unsigned char actionDone = 0x05;
constexpr int maxLateBytes = 16;

// Listens a while longer for a delete's 0x05, skipping a late 0x06; true once it came.
bool lateCompletion(QuillCamera& camera) {
    const unsigned timeouts = camera.timeoutsCovering(QuillCamera::lateCompletionMs);
    unsigned quiet = 0;
    for (int bytes = 0; quiet < timeouts && bytes < maxLateBytes;) {
        unsigned char byte = 0;
        if (!camera.readBytes(&byte, 1)) {
            ++quiet;
            continue;
        }
        ++bytes;
        if (byte == actionDone) {
            camera.log(std::nullopt, std::string("...the camera finished the delete late"));
            return true;
        }
    }
    return false;
}

} // namespace

bool QuillCamera::deleteImage(std::uint32_t objectNumber) {
    log("Deleting image #" + std::to_string(objectNumber) + " from the camera.");
    if (!settleUnconfirmedDelete())
        return false;
    ImageRecord* record = findImageRecord(objectNumber);
    if (!record)
        return false;
    const std::uint32_t cameraNumber = record->cameraNumber;
    if (!setRegister(currentImageRegister, cameraNumber))
        return false;
    if (!sendAction(deleteAction) && !lateCompletion(*this)) {
        // The camera may have deleted and renumbered all the same.
        unconfirmedDelete = UnconfirmedDelete{objectNumber, cameraNumber};
        log(std::nullopt, "...WARNING: the delete of image #" + std::to_string(objectNumber) +
                              " was not confirmed; the camera's picture count will tell");
        return false;
    }
    removeDeletedRecord(record, cameraNumber);
    return true;
}

void QuillCamera::removeDeletedRecord(ImageRecord* record, std::uint32_t cameraNumber) {
    if (record)
        mainWindow->container().deleteObject(record);
    // The camera closes the gap in its numbering; the records follow it.
    renumberImageRecords(cameraNumber);
    if (imagesInMemory != 0)
        --imagesInMemory;
}

bool QuillCamera::settleUnconfirmedDelete() {
    if (!unconfirmedDelete)
        return true;
    const UnconfirmedDelete unsettled = *unconfirmedDelete;
    std::uint16_t count = 0;
    if (!readRegister16(imageCountRegister, count)) {
        log(std::nullopt, std::string("...ERROR: the camera's picture count could not be read; "
                                      "no picture is named by its number until it is"));
        return false;
    }
    const std::string counted = "...the camera holds " + std::to_string(count) + " pictures: ";
    const std::string which = "the delete of image #" + std::to_string(unsettled.objectNumber);
    if (count + 1 == imagesInMemory) {
        log(std::nullopt, counted + which + " took place");
        removeDeletedRecord(findImageRecord(unsettled.objectNumber), unsettled.cameraNumber);
    } else if (count == imagesInMemory) {
        log(std::nullopt, counted + which + " did not take place");
    } else {
        // Its numbering is no longer ours to guess: naming a picture could fetch or erase the
        // wrong one.
        log(std::nullopt, "...ERROR: the camera holds " + std::to_string(count) +
                              " pictures where " + std::to_string(imagesInMemory) +
                              " were counted; connect again to list them anew");
        return false;
    }
    unconfirmedDelete.reset();
    return true;
}
