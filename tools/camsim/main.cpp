// camsim: plays a serial camera on a pseudo-terminal until it is stopped.
#include "Options.h"
#include "Simulator.h"

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void requestStop(int) {
    char byte = 1;
    ssize_t ignored = write(stopPipe[1], &byte, 1);
    (void)ignored;
}

} // namespace

int main(int argc, char** argv) {
    camsim::Options options;
    try {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        for (const auto& a : arguments)
            if (a == "--help" || a == "-h") {
                std::cout << camsim::usageText;
                return 0;
            }
        options = camsim::parseOptions(arguments);
    } catch (const camsim::UsageError& e) {
        std::cerr << "camsim: " << e.what() << "\n" << camsim::usageText;
        return 2;
    }

    // A signal only wakes the line's waits through this pipe, so the transcript is flushed and
    // the symlink removed on the way out.
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("camsim: pipe");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    return camsim::runSimulator(options, stopPipe[0]);
}
