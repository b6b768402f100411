#pragma once

// A colour as red, green and blue, 0-255 each.
class IColor {
public:
    enum Color {
        white,
        black,
        blue,
        red,
        pink,
        green,
        cyan,
        yellow,
        darkGray,
        darkBlue,
        darkRed,
        darkPink,
        darkGreen,
        darkCyan,
        brown,
        paleGray
    };

    constexpr IColor() = default;
    constexpr IColor(unsigned char red, unsigned char green, unsigned char blue)
        : red_(red), green_(green), blue_(blue) {}
    IColor(Color named);

    constexpr unsigned char redMix() const { return red_; }
    constexpr unsigned char greenMix() const { return green_; }
    constexpr unsigned char blueMix() const { return blue_; }
    constexpr bool operator==(const IColor&) const = default;

    // The colour of a presentation-space colour index (-2 white, -1 black, 0 background, 1 blue,
    // ... 8 dark grey, ... 15 pale grey).
    static IColor fromIndex(long colorIndex);

private:
    unsigned char red_ = 0;
    unsigned char green_ = 0;
    unsigned char blue_ = 0;
};
