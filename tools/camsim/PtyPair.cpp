/*
 * Opens a pseudo-terminal pair, sets the slave up as a raw line and makes it reachable by path or
 * symlink. The constructor does the whole setup; a link can only follow, as it points at the slave
 * path found there. Failures in these steps become std::system_error, while the speed query
 * answers 0 instead.
 */
#include "PtyPair.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace camsim {

namespace {

// Reads errno, so it has to follow the failed call before anything else changes it.
[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PtyPair::PtyPair() {
    // With O_NONBLOCK a read on the master returns at once when the host has sent nothing.
    // O_NOCTTY keeps the terminal from becoming the controlling one.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0)
        fail("posix_openpt");
    // The slave cannot be opened until it is unlocked, so this comes before the open below.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        fail("unlockpt");
    char name[PATH_MAX];
    if (ptsname_r(master_, name, sizeof name) != 0)
        fail("ptsname");
    slavePath_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        fail("open " + slavePath_);
    termios t{};
    if (tcgetattr(slave_, &t) != 0)
        fail("tcgetattr");
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    if (tcsetattr(slave_, TCSANOW, &t) != 0)
        fail("tcsetattr");
}

PtyPair::~PtyPair() {
    if (!linkPath_.empty()) {
        char target[PATH_MAX];
        ssize_t n = readlink(linkPath_.c_str(), target, sizeof target - 1);
        // readlink adds no terminator, hence the explicit length. The link goes only if it still
        // points at this slave, so one that has since been redirected stays.
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == slavePath_)
            unlink(linkPath_.c_str());
    }
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
}

void PtyPair::makeLink(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling link from an earlier run is found and
    // replaced.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            // lstat succeeded, so errno is set by hand for fail().
            errno = EEXIST;
            fail("--link " + path + " exists and is no symlink");
        }
        unlink(path.c_str());
    }
    if (symlink(slavePath_.c_str(), path.c_str()) != 0)
        fail("symlink " + path);
    linkPath_ = path;
}

unsigned PtyPair::hostSpeed() const {
    termios t{};
    if (tcgetattr(master_, &t) != 0)
        return 0;
    switch (cfgetospeed(&t)) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}

} // namespace camsim
