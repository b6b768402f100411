#pragma once

#include <string>

namespace camsim {

// The camera's end of the cable: the master side of a pseudo-terminal. The slave is held open
// here too, raw at 9600 bit/s, so the host may close and reopen it without the master seeing a
// hang-up, and finds a plain 8-bit line when it opens it.
class PtyPair {
public:
    PtyPair(); // throws std::system_error
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    // A symlink at `path` to the slave, removed again on destruction. An existing symlink is
    // replaced; any other file there is an error (std::system_error).
    void makeLink(const std::string& path);

    // The speed the host has set on its side of the line, in bit/s (0 when it is none of the
    // standard ones). Termios calls on a pty master reach the slave's settings.
    unsigned hostSpeed() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string linkPath_;
};

} // namespace camsim
