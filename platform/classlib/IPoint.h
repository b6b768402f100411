#pragma once

// A point in bottom-left coordinates: x to the right, y upwards.
class IPoint {
public:
    constexpr IPoint() = default;
    constexpr IPoint(long x, long y) : x_(x), y_(y) {}
    constexpr long x() const { return x_; }
    constexpr long y() const { return y_; }
    constexpr IPoint& setX(long x) {
        x_ = x;
        return *this;
    }
    constexpr IPoint& setY(long y) {
        y_ = y;
        return *this;
    }
    constexpr bool operator==(const IPoint&) const = default;

private:
    long x_ = 0;
    long y_ = 0;
};
