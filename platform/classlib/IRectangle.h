#pragma once

#include "IPoint.h"
#include "ISize.h"

// A rectangle in bottom-left coordinates: left, bottom, right, top, with the right and top edges
// just outside it, so width = right - left and height = top - bottom. Corners given in either
// order are kept as given; use normalized() to order them.
class IRectangle {
public:
    constexpr IRectangle() = default;
    constexpr IRectangle(long left, long bottom, long right, long top)
        : left_(left), bottom_(bottom), right_(right), top_(top) {}
    constexpr IRectangle(const IPoint& bottomLeft, const ISize& size)
        : left_(bottomLeft.x()), bottom_(bottomLeft.y()), right_(bottomLeft.x() + size.width()),
          top_(bottomLeft.y() + size.height()) {}
    constexpr IRectangle(const IPoint& bottomLeft, const IPoint& topRight)
        : left_(bottomLeft.x()), bottom_(bottomLeft.y()), right_(topRight.x()), top_(topRight.y()) {
    }

    constexpr long left() const { return left_; }
    constexpr long bottom() const { return bottom_; }
    constexpr long right() const { return right_; }
    constexpr long top() const { return top_; }
    constexpr long minX() const { return left_ < right_ ? left_ : right_; }
    constexpr long minY() const { return bottom_ < top_ ? bottom_ : top_; }
    constexpr long maxX() const { return left_ < right_ ? right_ : left_; }
    constexpr long maxY() const { return bottom_ < top_ ? top_ : bottom_; }
    constexpr long width() const { return right_ - left_; }
    constexpr long height() const { return top_ - bottom_; }
    constexpr ISize size() const { return ISize(width(), height()); }
    constexpr IPoint bottomLeft() const { return IPoint(left_, bottom_); }
    constexpr IPoint topRight() const { return IPoint(right_, top_); }
    constexpr bool isEmpty() const { return width() <= 0 || height() <= 0; }
    // The same area with its corners ordered.
    constexpr IRectangle normalized() const { return IRectangle(minX(), minY(), maxX(), maxY()); }
    constexpr IRectangle movedBy(long dx, long dy) const {
        return IRectangle(left_ + dx, bottom_ + dy, right_ + dx, top_ + dy);
    }
    constexpr bool operator==(const IRectangle&) const = default;

private:
    long left_ = 0;
    long bottom_ = 0;
    long right_ = 0;
    long top_ = 0;
};
