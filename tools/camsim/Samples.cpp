/*
 * Draws numbered test cards and packs them as the picture set of a chosen model. For each pixel,
 * samplePixels takes a background colour, lays the digit and its outline over it, and adds noise.
 * samplePictures picks a fixed table by model name, encodes the card each row asks for as JPEG,
 * and wraps it as KDC where the extension says so. Nothing depends on the clock or on a random
 * source, so pixels, names and dates repeat from run to run.
 */
#include "Samples.h"

#include "Jpeg.h"
#include "Kdc.h"
#include "quill/QuillSim.h"

#include <algorithm>
#include <cmath>

namespace camsim {

namespace {

constexpr int sampleWidth = 640;
constexpr int sampleHeight = 480;
// Quality and grain chosen so a sample is about 100 KB, like a camera picture of the period.
constexpr int sampleQuality = 90;
// Largest noise step, up or down, added to each channel.
constexpr int grain = 14;

// 5 × 7 digits, one row a byte, bit 4 leftmost.
const std::uint8_t digitFont[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// Channels are ints so that adding noise may leave 0 to 255 before the result is clamped.
struct Colour {
    int r, g, b;
};

// Depends only on its arguments; a number outside 1 to 4 gets the rainbow.
Colour background(int number, int x, int y) {
    switch (number) {
    case 1: { // colour bars
        static const Colour bars[8] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235},
                                       {16, 235, 16},   {235, 16, 235}, {235, 16, 16},
                                       {16, 16, 235},   {16, 16, 16}};
        // Multiplying first gives eight bars of 80 pixels: x = 79 gives bar 0, x = 80 bar 1 and x
        // = 639 bar 7.
        return bars[x * 8 / sampleWidth];
    }
    case 2: { // rings
        double d = std::hypot(x - sampleWidth / 2.0, y - sampleHeight / 2.0);
        // Rings are 30 pixels wide and three colours repeat: at distance 95, 95 / 30 is 3, and 3 %
        // 3 is the first colour again.
        int ring = static_cast<int>(d / 30) % 3;
        return ring == 0   ? Colour{200, 40, 40}
               : ring == 1 ? Colour{240, 200, 40}
                           : Colour{40, 90, 200};
    }
    case 3: // checkerboard
        return ((x / 40 + y / 40) % 2) ? Colour{30, 60, 200} : Colour{220, 60, 40};
    case 4: { // sunset over the sea
        if (y > sampleHeight * 2 / 3)
            return {20, 40, 90 + (y % 12) * 4};
        // Runs from 0 in the top row to 255 at y = 320, the last row of sky, so the colour goes
        // from {255, 80, 40} to {192, 207, 125}.
        int t = y * 255 / (sampleHeight * 2 / 3);
        return {255 - t / 4, 80 + t / 2, 40 + t / 3};
    }
    default: { // horizontal rainbow
        // The whole part of h picks one of six colour ramps and the fraction, scaled to 255, the
        // place in it. At x = 160, h is 1.5, so i = 1, f = 127 and the colour is {128, 255, 0}.
        double h = 6.0 * x / sampleWidth;
        int i = static_cast<int>(h);
        int f = static_cast<int>((h - i) * 255);
        Colour c{};
        switch (i % 6) {
        case 0:
            c = {255, f, 0};
            break;
        case 1:
            c = {255 - f, 255, 0};
            break;
        case 2:
            c = {0, 255, f};
            break;
        case 3:
            c = {0, 255 - f, 255};
            break;
        case 4:
            c = {f, 0, 255};
            break;
        default:
            c = {255, 0, 255 - f};
            break;
        }
        return c;
    }
    }
}

// 0 outside the digit, 1 on its outline, 2 inside.
int digitCover(int number, int x, int y) {
    // The digit fills 200 × 280 pixels, which puts its left edge at 220 and its top at 100.
    constexpr int cell = 40;
    const int left = (sampleWidth - 5 * cell) / 2;
    const int top = (sampleHeight - 7 * cell) / 2;
    auto inside = [&](int px, int py) {
        // Integer division rounds towards zero, so px = 219 would also land in column 0; the
        // comparisons with `left` and `top` below rule that out. They also come before the font
        // lookup, keeping its indexes in range.
        int cx = (px - left) / cell, cy = (py - top) / cell;
        if (px < left || py < top || cx >= 5 || cy >= 7)
            return false;
        return ((digitFont[number % 10][cy] >> (4 - cx)) & 1) != 0;
    };
    if (inside(x, y))
        return 2;
    // The point itself is outside here. If one of the eight points 6 pixels away is inside, it
    // belongs to the outline.
    for (int dy = -6; dy <= 6; dy += 6)
        for (int dx = -6; dx <= 6; dx += 6)
            if (inside(x + dx, y + dy))
                return 1;
    return 0;
}

} // namespace

RgbImage samplePixels(int number) {
    RgbImage image{sampleWidth, sampleHeight,
                   Bytes(static_cast<size_t>(sampleWidth) * sampleHeight * 3)};
    // The seed comes from the number alone, so a card has the same grain each time and different
    // cards differ.
    std::uint32_t seed = 0x2545F491u * static_cast<std::uint32_t>(number);
    for (int y = 0; y < sampleHeight; ++y)
        for (int x = 0; x < sampleWidth; ++x) {
            Colour c = background(number, x, y);
            int cover = digitCover(number, x, y);
            if (cover == 2)
                c = {250, 250, 250};
            else if (cover == 1)
                c = {0, 0, 0};
            std::uint8_t* p = &image.pixels[(static_cast<size_t>(y) * sampleWidth + x) * 3];
            int channel[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k) {
                // The generator relies on unsigned wrap-around and steps once per channel, so
                // changing the loop order changes the picture.
                seed = seed * 1664525u + 1013904223u;
                // The top byte is used because the low bits of such a generator repeat after few
                // steps. The remainder is 0 to 28, which gives noise from -14 to 14.
                int noise = static_cast<int>(seed >> 24) % (2 * grain + 1) - grain;
                // Without the clamp, 250 + 14 = 264 would wrap to 8 and leave dark specks in the
                // white digit.
                p[k] = static_cast<std::uint8_t>(std::clamp(channel[k] + noise, 0, 255));
            }
        }
    return image;
}

std::vector<SamplePicture> samplePictures(const std::string& model) {
    struct Plan {
        const char* baseName;
        const char* extension;
        int number;
        DateTime when;
        bool inMemory;
    };
    // Fixed dates: the last FAT second of 1998, a leap day, the FAT epoch, plain ones.
    static const Plan dc210[] = {
        {"DCP00001", "JPG", 1, {1998, 12, 31, 23, 59, 58}, false},
        {"DCP00002", "JPG", 2, {2001, 1, 1, 12, 34, 56}, false},
        {"DCP00003", "KDC", 3, {2000, 2, 29, 6, 7, 8}, false},
        {"DCP00004", "JPG", 4, {1999, 7, 15, 17, 45, 30}, false},
    };
    static const Plan dc120[] = {
        {"DC120001", "KDC", 1, {1998, 12, 31, 23, 59, 58}, false},
        {"DC120002", "JPG", 2, {2001, 1, 1, 12, 34, 56}, false},
        {"DC120003", "JPG", 3, {2000, 2, 29, 6, 7, 8}, false},
        {"MEM00001", "JPG", 4, {1980, 1, 1, 0, 0, 0}, true},
        {"MEM00002", "KDC", 5, {1999, 7, 15, 17, 45, 30}, true},
    };
    static const Plan dc25[] = {
        {"CARD0001", "JPG", 1, {1998, 12, 31, 23, 59, 58}, false},
        {"CARD0002", "JPG", 2, {2001, 1, 1, 12, 34, 56}, false},
        {"MEM00001", "JPG", 3, {2000, 2, 29, 6, 7, 8}, true},
        {"MEM00002", "JPG", 4, {1999, 7, 15, 17, 45, 30}, true},
    };
    // The Quill family keeps JPEG files in internal memory.
    static const Plan quill[] = {
        {"PIC00001", "JPG", 1, {1998, 12, 31, 23, 59, 58}, true},
        {"PIC00002", "JPG", 2, {2001, 1, 1, 12, 34, 56}, true},
        {"PIC00003", "JPG", 3, {2000, 2, 29, 6, 7, 8}, true},
        {"PIC00004", "JPG", 4, {1999, 7, 15, 17, 45, 30}, true},
    };
    // The dc210 table also serves any name that matches none of the tests below.
    const Plan* begin = dc210;
    const Plan* end = std::end(dc210);
    if (model == "dc120") {
        begin = dc120;
        end = std::end(dc120);
    } else if (model == "dc25") {
        begin = dc25;
        end = std::end(dc25);
    } else if (isQuillModel(model)) {
        begin = quill;
        end = std::end(quill);
    }
    std::vector<SamplePicture> out;
    for (const Plan* plan = begin; plan != end; ++plan) {
        Bytes jpeg = encodeJpeg(samplePixels(plan->number), sampleQuality);
        bool kdc = std::string(plan->extension) == "KDC";
        // Only the chosen branch is evaluated, so `jpeg` is moved from only when it is stored as
        // it is.
        out.push_back({plan->baseName, plan->extension, kdc ? kdcFromJpeg(jpeg) : std::move(jpeg),
                       plan->when, plan->inMemory});
    }
    return out;
}

} // namespace camsim
