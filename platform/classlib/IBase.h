#pragma once

// Shared vocabulary of the class library.
class IBase {
public:
    using Boolean = bool;
};

// A set of style bits. Every window class names its own bits as constants of this type, so a
// style is built with | and tested with contains().
class IBitFlag {
public:
    constexpr IBitFlag() = default;
    constexpr explicit IBitFlag(unsigned long bits) : bits_(bits) {}
    constexpr unsigned long asUnsignedLong() const { return bits_; }
    constexpr bool contains(IBitFlag other) const { return (bits_ & other.bits_) == other.bits_; }
    constexpr IBitFlag operator|(IBitFlag other) const { return IBitFlag(bits_ | other.bits_); }
    constexpr IBitFlag operator&(IBitFlag other) const { return IBitFlag(bits_ & other.bits_); }
    constexpr IBitFlag operator~() const { return IBitFlag(~bits_); }
    constexpr IBitFlag& operator|=(IBitFlag other) {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr IBitFlag& operator&=(IBitFlag other) {
        bits_ &= other.bits_;
        return *this;
    }
    constexpr bool operator==(const IBitFlag&) const = default;

private:
    unsigned long bits_ = 0;
};
