/*
 * Holds a width and a height as a plain value, 0 x 0 by default. Negative values are kept as
 * given, and the setters return the object so that calls can be chained.
 */
#pragma once

// A width and height in pixels.
class ISize {
public:
    constexpr ISize() = default;
    constexpr ISize(long width, long height) : width_(width), height_(height) {}
    constexpr long width() const { return width_; }
    constexpr long height() const { return height_; }
    constexpr ISize& setWidth(long width) {
        width_ = width;
        return *this;
    }
    constexpr ISize& setHeight(long height) {
        height_ = height;
        return *this;
    }
    constexpr bool operator==(const ISize&) const = default;

private:
    long width_ = 0;
    long height_ = 0;
};
