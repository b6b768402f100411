#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Runs the camera simulator for a test: starts the binary named by ZOTRA_CAMSIM with the given
// arguments, waits for the slave pty path on its first output line, and stops it (SIGTERM, then
// reaped) when destroyed. Throws std::runtime_error when camsim cannot start, so a test that needs
// a camera fails loudly instead of passing without one.
class CamsimProcess {
public:
    explicit CamsimProcess(const std::vector<std::string>& arguments);
    ~CamsimProcess();
    CamsimProcess(const CamsimProcess&) = delete;
    CamsimProcess& operator=(const CamsimProcess&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    pid_t pid() const { return pid_; }

    // Sends SIGTERM and reaps camsim (SIGKILL if it lingers); returns the wait status. Camsim
    // flushes its transcript on the way out, so read a --trace file after this. Idempotent.
    int stop();

private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int status_ = 0;
    std::string slavePath_;
};
