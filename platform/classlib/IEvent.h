#pragma once

class IWindow;

// One event parameter: a 32-bit value seen whole or as two 16-bit halves.
class IEventData {
public:
    constexpr IEventData(unsigned long value = 0) : value_(value) {}
    constexpr IEventData(unsigned short low, unsigned short high)
        : value_(static_cast<unsigned long>(low) | (static_cast<unsigned long>(high) << 16)) {}
    constexpr unsigned long asUnsignedLong() const { return value_; }
    constexpr unsigned short number1() const {
        return static_cast<unsigned short>(value_ & 0xFFFF);
    }
    constexpr unsigned short number2() const {
        return static_cast<unsigned short>((value_ >> 16) & 0xFFFF);
    }
    constexpr operator unsigned long() const { return value_; }

private:
    unsigned long value_;
};
using IEventParameter1 = IEventData;
using IEventParameter2 = IEventData;
using IEventResult = IEventData;

// An event delivered to a window's handlers. The ids are the window system's message numbers.
class IEvent {
public:
    static constexpr unsigned long command = 0x0020;
    static constexpr unsigned long systemCommand = 0x0021;
    static constexpr unsigned long close = 0x0029;

    IEvent(IWindow* window, unsigned long eventId, IEventParameter1 parameter1 = 0ul,
           IEventParameter2 parameter2 = 0ul)
        : window_(window), eventId_(eventId), parameter1_(parameter1), parameter2_(parameter2) {}
    virtual ~IEvent() = default;

    // The window the event is for (the dispatching window).
    IWindow* window() const { return window_; }
    IWindow* dispatchingWindow() const { return window_; }
    unsigned long eventId() const { return eventId_; }
    IEventParameter1 parameter1() const { return parameter1_; }
    IEventParameter2 parameter2() const { return parameter2_; }
    IEventResult result() const { return result_; }
    IEvent& setResult(IEventResult result) {
        result_ = result;
        return *this;
    }

private:
    IWindow* window_;
    unsigned long eventId_;
    IEventParameter1 parameter1_;
    IEventParameter2 parameter2_;
    IEventResult result_ = 0ul;
};
