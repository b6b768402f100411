/*
 * Turns colour names and presentation-space colour indexes into red, green and blue values; the
 * index lookup picks a name and leaves the mixes to the constructor.
 */
#include "IColor.h"

IColor::IColor(Color named) {
    // Indexed by the enumerator's value, so the rows must keep the order of Color.
    static const IColor table[] = {{255, 255, 255}, {0, 0, 0},     {0, 0, 255},   {255, 0, 0},
                                   {255, 0, 255},   {0, 255, 0},   {0, 255, 255}, {255, 255, 0},
                                   {128, 128, 128}, {0, 0, 128},   {128, 0, 0},   {128, 0, 128},
                                   {0, 128, 0},     {0, 128, 128}, {128, 128, 0}, {204, 204, 204}};
    *this = table[named];
}

IColor IColor::fromIndex(long colorIndex) {
    switch (colorIndex) {
    case -2:
    case 0: // the background of a plain presentation space
        return IColor(white);
    case -1:
        return IColor(black);
    case 7: // neutral
        return IColor(black);
    default:
        break;
    }
    if (colorIndex >= 1 && colorIndex <= 15) {
        // Index order differs from Color's: 6 reads entry 5, yellow, though yellow's enumerator is
        // 7.
        static const Color byIndex[] = {blue,     red,       pink,     green,    cyan,
                                        yellow,   black,     darkGray, darkBlue, darkRed,
                                        darkPink, darkGreen, darkCyan, brown,    paleGray};
        return IColor(byIndex[colorIndex - 1]);
    }
    // Indexes outside -2 to 15 come out black.
    return IColor(black);
}
