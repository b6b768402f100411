#pragma once

#include <string>

namespace camsim {

class Line;

// How every camera model here waits on the host, in milliseconds.
// Within a frame the host's bytes follow each other closely; a longer gap means it gave up.
inline constexpr int frameGapMs = 200;
// How long the camera waits for the host's answer to a packet or for the packet after a command.
inline constexpr int answerTimeoutMs = 3000;
// After garbage the camera listens for a quiet line before it takes the next command.
inline constexpr int resyncQuietMs = 100;

// One camera's side of a protocol. The simulator gives it the line and lets it serve until
// camsim stops (the line throws Stopped out of `serve`).
class CameraModel {
public:
    virtual ~CameraModel() = default;
    virtual std::string displayName() const = 0;
    // Bits a byte takes on this camera's line: 10 for 8N1, 11 with a parity bit.
    virtual unsigned bitsPerByte() const = 0;
    virtual void serve(Line& line) = 0;
};

} // namespace camsim
