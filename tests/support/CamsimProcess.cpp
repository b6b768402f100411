/*
 * Runs camsim as a child process whose standard output goes into a pipe, and takes the first line
 * from that pipe as the slave path. The constructor returns only once that line has arrived, so a
 * test can open the path at once. Each failure after the fork goes through stop, which the
 * destructor also uses, so the child is reaped on every way out.
 */
#include "CamsimProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The limit covers the whole wait for the first line, however many pieces it arrives in.
constexpr int startTimeoutMs = 20000;
constexpr int stopTimeoutMs = 5000;

std::runtime_error failure(const std::string& what) {
    return std::runtime_error("CamsimProcess: " + what);
}

} // namespace

CamsimProcess::CamsimProcess(const std::vector<std::string>& arguments) {
    const char* binary = std::getenv("ZOTRA_CAMSIM");
    if (binary == nullptr || *binary == '\0')
        throw failure("ZOTRA_CAMSIM is not set");
    if (access(binary, X_OK) != 0)
        throw failure(std::string("cannot execute ") + binary + ": " + std::strerror(errno));

    int pipeFds[2];
    // Close-on-exec drops both pipe ends in camsim; the copy that dup2 makes as standard output
    // does not inherit the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw failure(std::string("pipe: ") + std::strerror(errno));

    std::vector<std::string> argvStrings{binary};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    // These pointers lead into argvStrings, so they are collected only after its last insertion,
    // which could have moved the strings.
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        throw failure(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        execv(binary, argv.data());
        // _exit skips the exit handlers and buffered output copied from the test process. The
        // message would show this as status 32512, since the raw wait status holds 127 times 256.
        _exit(127);
    }
    // With the parent's write end closed, read reports end of file as soon as camsim dies, instead
    // of waiting out the time limit.
    close(pipeFds[1]);
    stdoutFd_ = pipeFds[0];

    // The first line is the slave path; anything else camsim says goes to its stderr.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startTimeoutMs);
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        pollfd p{stdoutFd_, POLLIN, 0};
        int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        char buffer[256];
        ssize_t n = ready > 0 ? read(stdoutFd_, buffer, sizeof buffer) : 0;
        if (n <= 0) {
            // A constructor that throws gets no destructor call, so the child is stopped here. It
            // also fills in status_ for the message below.
            stop();
            throw failure(ready == 0 ? "camsim printed no slave path in time"
                                     : "camsim exited before printing its slave path (status " +
                                           std::to_string(status_) + ")");
        }
        line.append(buffer, static_cast<size_t>(n));
    }
    // One read may bring more than the first line; whatever follows the newline is dropped.
    slavePath_ = line.substr(0, line.find('\n'));
    if (slavePath_.empty() || slavePath_[0] != '/') {
        stop();
        throw failure("unexpected first line from camsim: " + slavePath_);
    }
}

CamsimProcess::~CamsimProcess() {
    stop();
}

int CamsimProcess::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stopTimeoutMs);
        pid_t done = 0;
        // waitpid returns 0 while camsim still runs, so a zero after the loop means that it
        // outlasted the limit and is killed.
        while ((done = waitpid(pid_, &status_, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
        // Keeps a second call from signalling a process id the system may have given to another
        // process; that call just returns the saved status.
        pid_ = -1;
    }
    // The pipe is closed only after camsim is reaped, so its late output does not meet a closed
    // reader.
    if (stdoutFd_ >= 0) {
        close(stdoutFd_);
        stdoutFd_ = -1;
    }
    return status_;
}
