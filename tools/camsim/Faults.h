#pragma once

#include <cstdint>
#include <optional>

namespace camsim {

// Faults injected on request, each off unless its flag is given. Counts are 1-based: "after N"
// means the first N go through.
struct Faults {
    std::optional<unsigned> badChecksumEvery;  // every Nth data packet goes out with a bad checksum
    bool badResends = false;                   // Kodak: a bad packet's resends are bad too
    std::optional<unsigned> noAckAfter;        // commands after the Nth get no acknowledgement
    std::optional<unsigned> silentAfterBytes;  // the camera sends nothing after N bytes
    std::optional<std::uint8_t> controlByte;   // DC210 packets carry this instead of 0x01
    std::optional<unsigned> noCompletionAfter; // completion bytes after the Nth are left out
    unsigned hostPacketRejections = 0;         // each host packet is answered 0xE3 this often first
    std::optional<unsigned> unansweredResends; // Kodak: an unanswered data packet goes out again
                                               // N times, and no other byte counts as an answer
    std::optional<unsigned> refuseSelect;      // Quill: picture N cannot be made the current one
    std::optional<unsigned> dataPacketSize;    // Quill: data packets carry N bytes, not 2048
    std::optional<unsigned> signatureCount;    // Quill: the wake-up is answered with N 0x15s
    std::optional<unsigned> emptyPicture;      // Quill: picture N holds no data (size 0)
    std::optional<unsigned> slowDeleteMs;      // Quill: a delete takes N ms between 0x06 and 0x05
    std::optional<unsigned> answerSelectEvery; // Quill: only every Nth selection is answered
};

// A fault that strikes by count of what it applies to (commands, data packets, completions), the
// same way in every camera family: "after N" lets the first N through and strikes each later
// one, "every N" strikes each Nth. One that was not asked for never strikes.
class FaultCount {
public:
    static FaultCount after(std::optional<unsigned> n) { return FaultCount(n, false); }
    static FaultCount every(std::optional<unsigned> n) { return FaultCount(n, true); }

    // Counts one more; true when the fault strikes it.
    bool strikes() {
        ++seen_;
        if (!n_)
            return false;
        return every_ ? seen_ % *n_ == 0 : seen_ > *n_;
    }

private:
    FaultCount(std::optional<unsigned> n, bool every) : n_(n), every_(every) {}

    std::optional<unsigned> n_;
    bool every_;
    unsigned long long seen_ = 0;
};

} // namespace camsim
