#pragma once

// One image held by the camera: its thumbnail, date and time, the four texts of the container's
// columns, where it lies in the camera and the two numbers by which requests find it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ICnrObj.h"
#include "IRectangle.h"

class ICnrCtl;

inline constexpr int thumbnailWidth = 96;
inline constexpr int thumbnailHeight = 72;
inline constexpr int thumbnailRowBytes = thumbnailWidth * 3;
inline constexpr std::size_t thumbnailBytes = thumbnailRowBytes * thumbnailHeight;

class ImageRecord : public ICnrObj {
public:
    // DC25: "c" or "m", the number in seven digits, ".dc2".
    ImageRecord(std::uint32_t number, std::uint32_t size, bool onCard, bool inMemory);
    // Quill family: the number in eight digits, ".jpg" (".cam" for a size of 0).
    ImageRecord(std::uint32_t number, std::uint32_t size);
    // DC120 and DC210: the camera's own directory and name, FAT-encoded date and time.
    ImageRecord(const char* cameraDirectory, const char* fileName, std::uint32_t size,
                std::uint16_t fatDate, std::uint16_t fatTime, bool onCard, bool inMemory);
    ~ImageRecord() override;

    void cursorChanged(ICnrCtl& container, bool cursored) override;
    // The red band: the image has been written to its local file.
    virtual void markTransferred();
    // The blue band: a transfer of this image has started.
    virtual void markTransferring();

    // The bitmap to draw: thumbnailBytes of bottom-up rows of blue, green, red. Until something
    // is painted into a record it holds no bitmap of its own (a listing of thousands of images
    // costs only their texts) and this is the shared plain grey of a new record. Written on the
    // camera thread and drawn on the main thread, so both hold thumbnailLock while they touch it.
    const unsigned char* thumbnailBits() const;
    // The record's own bitmap to paint into, made plain grey on first use; null when memory is
    // short. Hold thumbnailLock.
    unsigned char* paintableThumbnail();
    // Whether the record has a bitmap of its own yet. Hold thumbnailLock.
    bool holdsThumbnail() const { return thumbnail != nullptr; }

    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
    std::int32_t second = 0;
    std::int32_t minute = 0;
    std::int32_t hour = 0;
    std::string cameraDirectory;
    std::string fileName;
    std::string sizeText;
    std::string dateText;
    std::string timeText;
    bool onCard = false;
    bool inMemory = false;
    // The last drawn "Image" cell in the container's window; all 0 until drawn or after a scroll.
    IRectangle imageCellRect;
    std::uint32_t cameraNumber = 0;
    std::uint32_t objectNumber = 0;

    mutable std::mutex thumbnailLock;

private:
    std::unique_ptr<unsigned char[]> thumbnail;

    ImageRecord(const char* cameraDirectory, std::uint32_t size, bool onCard, bool inMemory);
    void takeLocalTime();
    void makeTexts();
    void paintBand(unsigned char blue, unsigned char green, unsigned char red);
};

// Only the DC120/DC210 form reads and advances it; it is never reset, so numbers go on across
// reconnects.
extern std::uint32_t nextObjectNumber;

// The first record in the main window's container with this object number, or null.
ImageRecord* findImageRecord(std::uint32_t objectNumber);
// Every record whose camera number is at least cameraNumber moves down by one; always true.
bool renumberImageRecords(std::uint32_t cameraNumber);
