#pragma once

#include <string>

namespace camsim {

class Line;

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
