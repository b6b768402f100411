/*
 * Holds what the program knows of one picture in the camera and finds or renumbers such records in
 * the main window's container. Three public ways of construction fill in name, numbers and date,
 * then makeTexts() turns the date and time fields into display strings. Thumbnail memory is
 * allocated only when something is to be painted; until then a shared grey bitmap stands in. A
 * record has two numbers: objectNumber is the fixed key for findImageRecord(), while cameraNumber
 * is lowered by renumberImageRecords().
 */
#include "ImageRecord.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <new>

#include "ICnrCtl.h"
#include "MainWindowServices.h"

// Supplies objectNumber for records built from a FAT directory entry, one step per record; the
// other constructors use the number they are given and do not advance it.
std::uint32_t nextObjectNumber = 0;

namespace {

// The width is a minimum: 42 at width 7 gives "0000042", while a longer number is kept whole. A
// 32-bit number has at most 10 digits, so the buffer suffices for the widths used here.
std::string zeroPadded(std::uint32_t number, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", width, number);
    return text;
}

constexpr unsigned char newRecordGrey = 204;

// Built once, on first use, and shared by all records without a thumbnail, which is why it is
// handed out as const.
const unsigned char* plainGreyBitmap() {
    static const std::array<unsigned char, thumbnailBytes> grey = [] {
        std::array<unsigned char, thumbnailBytes> bits;
        bits.fill(newRecordGrey);
        return bits;
    }();
    return grey.data();
}

void debugLog(const std::string& text) {
    if (MainWindowServices* mainWindow = theMainWindow)
        mainWindow->log(std::nullopt, text);
}

} // namespace

ImageRecord::ImageRecord(const char* directory, std::uint32_t size, bool card, bool memory)
    : cameraDirectory(directory ? directory : ""), sizeText(std::to_string(size)), onCard(card),
      inMemory(memory) {}

ImageRecord::ImageRecord(std::uint32_t number, std::uint32_t size, bool card, bool memory)
    : ImageRecord(nullptr, size, card, memory) {
    // Number 42 gives "c0000042.dc2" on the card and "m0000042.dc2" otherwise.
    fileName = (onCard ? "c" : "m") + zeroPadded(number, 7) + ".dc2";
    cameraNumber = objectNumber = number;
    takeLocalTime();
    makeTexts();
}

ImageRecord::ImageRecord(std::uint32_t number, std::uint32_t size)
    : ImageRecord(nullptr, size, false, true) {
    // The size picks the extension: number 42 gives "00000042.jpg", or "00000042.cam" when the
    // size is 0.
    fileName = zeroPadded(number, 8) + (size != 0 ? ".jpg" : ".cam");
    cameraNumber = objectNumber = number;
    takeLocalTime();
    makeTexts();
}

ImageRecord::ImageRecord(const char* directory, const char* name, std::uint32_t size,
                         std::uint16_t fatDate, std::uint16_t fatTime, bool card, bool memory)
    : ImageRecord(directory, size, card, memory) {
    fileName = name ? name : "";
    // FAT packs day, month and years since 1980 into 5, 4 and 7 bits, and the time into 2-second
    // units, minutes and hours. Date 0x232E gives day 14, month 9, year 1997; time 0x6DAF gives
    // 13:45:30.
    day = fatDate & 0x1F;
    month = (fatDate >> 5) & 0x0F;
    year = ((fatDate >> 9) & 0x7F) + 1980;
    second = 2 * (fatTime & 0x1F);
    minute = (fatTime >> 5) & 0x3F;
    hour = (fatTime >> 11) & 0x1F;
    makeTexts();
    cameraNumber = objectNumber = nextObjectNumber++;
}

ImageRecord::~ImageRecord() = default;

const unsigned char* ImageRecord::thumbnailBits() const {
    return thumbnail ? thumbnail.get() : plainGreyBitmap();
}

// Gives the record its own grey bitmap on first use, so painting never touches the shared one.
// Returns null when memory is short. paintBand() calls it with thumbnailLock held, which keeps two
// threads from both allocating.
unsigned char* ImageRecord::paintableThumbnail() {
    if (!thumbnail) {
        thumbnail.reset(new (std::nothrow) unsigned char[thumbnailBytes]);
        if (thumbnail)
            std::fill_n(thumbnail.get(), thumbnailBytes, newRecordGrey);
    }
    return thumbnail.get();
}

// Shifts the C library's fields to the record's own convention, months from 1 and full years;
// makeTexts() shifts them back.
void ImageRecord::takeLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    day = local.tm_mday;
    month = local.tm_mon + 1;
    year = local.tm_year + 1900;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
}

// Reads the date and time fields, so each constructor must set them before calling it.
void ImageRecord::makeTexts() {
    char text[64];
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        std::tm date{};
        date.tm_mday = day;
        date.tm_mon = month - 1;
        date.tm_year = year - 1900;
        std::strftime(text, sizeof text, "%d %b %Y", &date);
        dateText = text;
    } else {
        // A FAT date that names no real day: show its numbers rather than guess a month name.
        std::snprintf(text, sizeof text, "%02d ??? %04d", day, year);
        dateText = text;
    }
    // Two-second units reach 62 and the fields may hold more than a day; wrap like a clock.
    long seconds = ((static_cast<long>(hour) * 60 + minute) * 60 + second) % 86400;
    // The largest FAT fields, 31:63:62, make 115442 seconds, which wrap to 29042 and show as
    // 08:04:02 in a 24-hour locale. The day and year set below merely complete a valid date; %X
    // prints the time alone.
    std::tm time{};
    time.tm_hour = static_cast<int>(seconds / 3600);
    time.tm_min = static_cast<int>(seconds / 60 % 60);
    time.tm_sec = static_cast<int>(seconds % 60);
    time.tm_mday = 1;
    time.tm_year = 70;
    std::strftime(text, sizeof text, "%X", &time);
    timeText = text;
}

// Colours come in the bitmap's byte order, blue first. The lock covers only the pixels and is
// released before refresh(), so redrawing does not run under it.
void ImageRecord::paintBand(unsigned char blue, unsigned char green, unsigned char red) {
    {
        std::lock_guard<std::mutex> hold(thumbnailLock);
        unsigned char* bits = paintableThumbnail();
        // Short of memory the record stays plain grey; the band is only a sign.
        if (!bits)
            return;
        // The first two rows of a bottom-up bitmap are the bottom of the picture as drawn.
        for (int pixel = 0; pixel < 2 * thumbnailWidth; ++pixel) {
            bits[pixel * 3] = blue;
            bits[pixel * 3 + 1] = green;
            bits[pixel * 3 + 2] = red;
        }
    }
    refresh();
}

void ImageRecord::markTransferring() {
    paintBand(255, 0, 0);
}

void ImageRecord::markTransferred() {
    paintBand(0, 0, 255);
}

void ImageRecord::cursorChanged(ICnrCtl& container, bool) {
    // A cell with no height has no usable rectangle yet, so the whole record is refreshed instead.
    const IRectangle cell = imageCellRect;
    if (cell.top() == cell.bottom()) {
        refresh();
        return;
    }
    // Grown by 4 at bottom and top so the cursor frame around the cell is repainted too.
    const long offset = imageCellOffset;
    // The y axis points up, so bottom is the smaller value: a cell from 100 to 160 is invalidated
    // from 96 to 164, then shifted by the offset.
    container.invalidateRect(
        IRectangle(cell.left(), cell.bottom() - 4, cell.right(), cell.top() + 4).movedBy(0, offset),
        true);
}

// Walks the container from the start and stops at the first match. Gives null when no record
// matches or there is no main window, so callers must check.
ImageRecord* findImageRecord(std::uint32_t objectNumber) {
    debugLog("...looking for object number " + std::to_string(objectNumber));
    ImageRecord* found = nullptr;
    if (MainWindowServices* mainWindow = theMainWindow) {
        ICnrCtl::ObjectCursor cursor(mainWindow->container());
        for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext()) {
            // The cast gives null for a container object of another kind, which is then passed
            // over.
            auto* record = dynamic_cast<ImageRecord*>(cursor.current());
            if (record && record->objectNumber == objectNumber) {
                found = record;
                break;
            }
        }
    }
    if (found)
        debugLog("...found object number " + std::to_string(found->objectNumber) +
                 " (using camera number " + std::to_string(found->cameraNumber) + ")");
    else
        debugLog("WARNING: could not find object number " + std::to_string(objectNumber));
    return found;
}

// Closes the gap in the camera's numbering: with 5 passed, records at 3, 6 and 7 become 3, 5 and
// 6. The comparison includes the number itself, so a record still at 5 would drop to 4.
// objectNumber stays as it was, so lookups by it still work.
bool renumberImageRecords(std::uint32_t cameraNumber) {
    MainWindowServices* mainWindow = theMainWindow;
    if (!mainWindow)
        return true;
    ICnrCtl::ObjectCursor cursor(mainWindow->container());
    for (cursor.setToFirst(); cursor.isValid(); cursor.setToNext()) {
        auto* record = dynamic_cast<ImageRecord*>(cursor.current());
        if (record && record->cameraNumber >= cameraNumber)
            --record->cameraNumber;
    }
    return true;
}
