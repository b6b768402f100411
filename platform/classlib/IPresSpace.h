#pragma once

#include "IColor.h"
#include "IPoint.h"
#include "IRectangle.h"

// A presentation space to draw into, in the window's bottom-left coordinates. Handed to the
// owner-draw hook for the duration of one draw.
class IPresSpace {
public:
    // Colour indices of the window system.
    static constexpr long clrDefault = -3;
    static constexpr long clrWhite = -2;
    static constexpr long clrBlack = -1;
    static constexpr long clrBackground = 0;
    static constexpr long clrBlue = 1;
    static constexpr long clrRed = 2;
    static constexpr long clrPink = 3;
    static constexpr long clrGreen = 4;
    static constexpr long clrCyan = 5;
    static constexpr long clrYellow = 6;
    static constexpr long clrNeutral = 7;
    static constexpr long clrDarkGray = 8;
    static constexpr long clrDarkBlue = 9;
    static constexpr long clrDarkRed = 10;
    static constexpr long clrDarkPink = 11;
    static constexpr long clrDarkGreen = 12;
    static constexpr long clrDarkCyan = 13;
    static constexpr long clrBrown = 14;
    static constexpr long clrPaleGray = 15;

    IPresSpace(const IPresSpace&) = delete;
    IPresSpace& operator=(const IPresSpace&) = delete;
    virtual ~IPresSpace() = default;

    // Fills the rectangle (right and top edges outside it), as WinFillRect.
    virtual bool fillRect(const IRectangle& area, long colorIndex) = 0;
    virtual bool fillRect(const IRectangle& area, const IColor& color) = 0;
    // Draws a bitmap from memory, as GpiDrawBits with a plain source copy: rows bottom-up,
    // 24 bits per pixel stored blue, green, red, each row padded to 4 bytes. The source
    // rectangle (sourceLowerLeft inclusive, sourceUpperRight exclusive) lands on the target
    // corners, both inclusive; equal extents draw unscaled. False for a bit count other than 24
    // or an empty rectangle.
    virtual bool drawBits(const void* bits, unsigned long width, unsigned long height,
                          unsigned long bitCount, const IPoint& targetLowerLeft,
                          const IPoint& targetUpperRight, const IPoint& sourceLowerLeft,
                          const IPoint& sourceUpperRight) = 0;
    // Marks an area of the window for repainting, as WinInvalidateRect.
    virtual void invalidateRect(const IRectangle& area) = 0;

protected:
    IPresSpace() = default;
};
