#include "DosDevice.h"
#include "DosErrors.h"
#include "DosInternal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A partial read sleeps for the line time of the missing bytes less this margin, so that it
// wakes just before the last of them rather than just after; and never longer than this cap,
// in case the other side sends faster than the bit rate (a pseudo-terminal has none).
constexpr std::chrono::microseconds napMargin{2000};
constexpr std::chrono::microseconds maxNap{50000};

// The size the kernel's line discipline gives a terminal's receive buffer.
constexpr USHORT receiveQueueBytes = 4096;

std::chrono::milliseconds timeoutOf(USHORT hundredths) {
    return std::chrono::milliseconds(hundredths == 0 ? 10 : hundredths * 10);
}

// Milliseconds until `deadline`, rounded up so that poll() never wakes just short of it and spins.
int pollMillisecondsUntil(Clock::time_point deadline) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

ULONG parmLength(ULONG cbParmLenMax, PULONG pcbParmLen) {
    return pcbParmLen ? *pcbParmLen : cbParmLenMax;
}

ULONG packetLength(ULONG function) {
    switch (function) {
    case ASYNC_GETDCBINFO:
        return sizeof(DCBINFO);
    case ASYNC_EXTGETBAUDRATE:
        return sizeof(EXTBITRATEINFO);
    case ASYNC_GETINQUECOUNT:
        return sizeof(RXQUEUE);
    default:
        return 0;
    }
}

// The attributes that decide what goes over the line; the kernel keeps quiet when it drops one.
bool lineAttributesMatch(const termios& wanted, const termios& got) {
    const tcflag_t lineFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    return (wanted.c_cflag & lineFlags) == (got.c_cflag & lineFlags) &&
           cfgetospeed(&wanted) == cfgetospeed(&got) && cfgetispeed(&wanted) == cfgetispeed(&got);
}

APIRET setModemLine(int fd, int line, bool on) {
    int bits = line;
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0)
        return DosMapErrno(errno);
    return NO_ERROR;
}

APIRET terminalControl(DosHandle& handle, ULONG function, PVOID pParams, ULONG parmBytes,
                       PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen,
                       std::vector<std::string>& notes) {
    SerialSettings settings = handle.serial;
    switch (function) {
    case ASYNC_SETLINECTRL: {
        if (!pParams || parmBytes < sizeof(LINECONTROL))
            return ERROR_INVALID_PARAMETER;
        std::memcpy(&settings.line, pParams, sizeof(LINECONTROL));
        if (!lineControlValid(settings.line))
            return ERROR_INVALID_PARAMETER;
        break;
    }
    case ASYNC_EXTSETBAUDRATE: {
        if (!pParams || parmBytes < sizeof(EXTBITRATE))
            return ERROR_INVALID_PARAMETER;
        EXTBITRATE rate;
        std::memcpy(&rate, pParams, sizeof rate);
        if (rate.bFraction != 0 || !serialSpeedFor(rate.ulBitRate, nullptr))
            return ERROR_INVALID_PARAMETER;
        settings.bitRate = rate.ulBitRate;
        break;
    }
    case ASYNC_SETDCBINFO: {
        if (!pParams || parmBytes < sizeof(DCBINFO))
            return ERROR_INVALID_PARAMETER;
        std::memcpy(&settings.dcb, pParams, sizeof(DCBINFO));
        break;
    }
    case ASYNC_GETDCBINFO: {
        if (!pData || cbDataLenMax < sizeof(DCBINFO))
            return ERROR_INVALID_PARAMETER;
        std::memcpy(pData, &handle.serial.dcb, sizeof(DCBINFO));
        if (pcbDataLen)
            *pcbDataLen = sizeof(DCBINFO);
        return NO_ERROR;
    }
    case ASYNC_EXTGETBAUDRATE: {
        if (!pData || cbDataLenMax < sizeof(EXTBITRATEINFO))
            return ERROR_INVALID_PARAMETER;
        EXTBITRATEINFO info{handle.serial.bitRate, 0, 9600, 0, 230400, 0};
        std::memcpy(pData, &info, sizeof info);
        if (pcbDataLen)
            *pcbDataLen = sizeof info;
        return NO_ERROR;
    }
    case ASYNC_GETINQUECOUNT: {
        if (!pData || cbDataLenMax < sizeof(RXQUEUE))
            return ERROR_INVALID_PARAMETER;
        int waiting = 0;
        if (::ioctl(handle.fd, FIONREAD, &waiting) != 0)
            return DosMapErrno(errno);
        RXQUEUE queue{static_cast<USHORT>(waiting > 0xFFFF ? 0xFFFF : waiting), receiveQueueBytes};
        std::memcpy(pData, &queue, sizeof queue);
        if (pcbDataLen)
            *pcbDataLen = sizeof queue;
        return NO_ERROR;
    }
    default:
        return ERROR_INVALID_FUNCTION;
    }
    if (APIRET rc = dosApplySerialSettings(handle, settings, notes); rc != NO_ERROR)
        return rc;
    handle.serial = settings;
    if (pcbDataLen)
        *pcbDataLen = 0;
    return NO_ERROR;
}

bool outputDrained(const DosHandle& handle) {
    const auto deadline = Clock::now() + timeoutOf(handle.serial.dcb.usWriteTimeout);
    const ULONG bitRate = handle.serial.bitRate == 0 ? 9600 : handle.serial.bitRate;
    while (true) {
        int queued = 0;
        if (::ioctl(handle.fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            return true;
        if (Clock::now() >= deadline)
            return false;
        // Sleep about as long as the queued bytes take on the line (ten bits each).
        auto wait = std::chrono::microseconds(std::int64_t(queued) * 10 * 1000000 / bitRate);
        std::this_thread::sleep_for(
            std::clamp(wait, std::chrono::microseconds(1000), std::chrono::microseconds(100000)));
    }
}

} // namespace

bool dosIsPseudoTerminal(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned int majorNumber = major(info.st_rdev);
    // Unix98 slaves (136-143) and masters (128-135), /dev/ptmx (5, 2), legacy BSD ptys (2, 3).
    return (majorNumber >= 128 && majorNumber <= 143) || majorNumber == 2 || majorNumber == 3 ||
           (majorNumber == 5 && minor(info.st_rdev) == 2);
}

APIRET dosApplySerialSettings(DosHandle& handle, const SerialSettings& settings,
                              std::vector<std::string>& notes) {
    termios current{};
    if (::tcgetattr(handle.fd, &current) != 0)
        return DosMapErrno(errno);
    SerialPlan plan = buildSerialPlan(settings, current, handle.pseudoTerminal);
    int when = TCSANOW;
    if (!handle.pseudoTerminal) {
        // A new speed or framing must not catch bytes still on their way out (a protocol switches
        // speed right after its command). Wait for them, but never longer than the write
        // time-out: TCSADRAIN alone would wait for ever on a line held by flow control.
        if (outputDrained(handle))
            when = TCSADRAIN;
        else
            notes.push_back("...output still queued after the write time-out: settings applied "
                            "at once");
    }
    if (::tcsetattr(handle.fd, when, &plan.attributes) != 0)
        return DosMapErrno(errno);
    termios applied{};
    if (::tcgetattr(handle.fd, &applied) != 0)
        return DosMapErrno(errno);
    if (!lineAttributesMatch(plan.attributes, applied)) {
        notes.push_back("...the device did not take the line settings asked for");
        return ERROR_INVALID_PARAMETER;
    }
    if (plan.setModemLines) {
        if (APIRET rc = setModemLine(handle.fd, TIOCM_DTR, plan.lines.dtrOn); rc != NO_ERROR)
            return rc;
        if (APIRET rc = setModemLine(handle.fd, TIOCM_RTS, plan.lines.rtsOn); rc != NO_ERROR)
            return rc;
    }
    // Each apply states every fact about the settings again; the log wants each one once.
    for (const std::string& note : plan.notes) {
        if (std::find(handle.reportedNotes.begin(), handle.reportedNotes.end(), note) !=
            handle.reportedNotes.end())
            continue;
        handle.reportedNotes.push_back(note);
        notes.push_back(note);
    }
    return NO_ERROR;
}

std::string dosDeviceOpenNote(const std::string& path, int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "...no such device: " + path + " (" + std::strerror(errorNumber) + ")";
    case EACCES:
    case EPERM: {
        struct stat info {};
        std::string owner = "?";
        if (::stat(path.c_str(), &info) == 0) {
            const group* entry = ::getgrgid(info.st_gid);
            owner = entry ? entry->gr_name : std::to_string(info.st_gid);
        }
        return "...permission denied: " + path + " belongs to group \"" + owner + "\" (" +
               std::strerror(errorNumber) + ")";
    }
    case EBUSY:
    case EWOULDBLOCK:
        return "...in use by another program: " + path;
    default:
        return "...cannot open " + path + " (" + std::strerror(errorNumber) + ")";
    }
}

// How long the line needs for `bytes` more at the handle's bit rate and framing.
std::chrono::microseconds lineTimeOf(const DosHandle& handle, ULONG bytes) {
    const ULONG bitRate = handle.serial.bitRate == 0 ? 9600 : handle.serial.bitRate;
    const LINECONTROL& line = handle.serial.line;
    const std::int64_t bitsPerByte =
        1 + line.bDataBits + (line.bParity != 0 ? 1 : 0) + (line.bStopBits == 0 ? 1 : 2);
    return std::chrono::microseconds(std::int64_t(bytes) * bitsPerByte * 1000000 / bitRate);
}

APIRET dosTerminalRead(DosHandle& handle, unsigned char* data, ULONG length, ULONG* bytesRead) {
    const BYTE mode = handle.serial.dcb.fbTimeout & MODE_READ_TIMEOUT_MASK;
    const auto timeout = timeoutOf(handle.serial.dcb.usReadTimeout);
    ULONG got = 0;
    auto deadline = Clock::now() + timeout;
    bool pollSaidReadable = false;
    bool napDue = false;
    *bytesRead = 0;
    while (got < length) {
        ssize_t n = ::read(handle.fd, data + got, length - got);
        if (n > 0) {
            got += static_cast<ULONG>(n);
            *bytesRead = got;
            pollSaidReadable = false;
            if (mode == MODE_WAIT_READ_TIMEOUT || mode == MODE_NOWAIT_READ_TIMEOUT)
                break;
            deadline = Clock::now() + timeout;
            napDue = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EIO)
            return DosMapErrno(errno);
        // In raw mode with VMIN 0 an empty queue reads as 0 bytes. A line whose other side is gone
        // reads as EIO, or as 0 bytes although poll() calls it readable.
        const bool hungUp = (n < 0 && errno == EIO) || (n == 0 && pollSaidReadable);
        if (mode == MODE_NOWAIT_READ_TIMEOUT)
            break;
        if (hungUp) {
            // poll() would report the hang-up at once and for ever, so wait out the time-out
            // asleep, as a silent line would have it.
            std::this_thread::sleep_until(deadline);
            break;
        }
        if (Clock::now() >= deadline)
            break;
        if (napDue) {
            // The rest is on its way: rather than wake for every few bytes the driver hands
            // over, sleep once for most of the line time they still need, then collect them.
            // The nap stays well inside the time-out, which still runs from the last byte.
            napDue = false;
            const auto nap =
                std::min({lineTimeOf(handle, length - got) - napMargin, maxNap,
                          std::chrono::duration_cast<std::chrono::microseconds>(timeout / 2)});
            // A nap shorter than the margin would end about when the next bytes come in anyway;
            // poll() wakes for them without the extra wake-up.
            if (nap >= napMargin) {
                std::this_thread::sleep_for(nap);
                continue;
            }
        }
        pollfd wait{handle.fd, POLLIN, 0};
        int ready = ::poll(&wait, 1, pollMillisecondsUntil(deadline));
        if (ready < 0 && errno != EINTR)
            return DosMapErrno(errno);
        pollSaidReadable = ready > 0;
    }
    return NO_ERROR;
}

APIRET dosTerminalWrite(DosHandle& handle, const unsigned char* data, ULONG length,
                        ULONG* written) {
    const bool noTimeout = (handle.serial.dcb.fbTimeout & MODE_NO_WRITE_TIMEOUT) != 0;
    const auto timeout = timeoutOf(handle.serial.dcb.usWriteTimeout);
    auto deadline = Clock::now() + timeout;
    ULONG sent = 0;
    *written = 0;
    while (sent < length) {
        ssize_t n = ::write(handle.fd, data + sent, length - sent);
        if (n > 0) {
            sent += static_cast<ULONG>(n);
            *written = sent;
            deadline = Clock::now() + timeout;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return DosMapErrno(errno);
        pollfd wait{handle.fd, POLLOUT, 0};
        int ready = ::poll(&wait, 1, noTimeout ? -1 : pollMillisecondsUntil(deadline));
        if (ready < 0 && errno != EINTR)
            return DosMapErrno(errno);
        if (ready == 0 && !noTimeout && Clock::now() >= deadline)
            break;
        if (ready > 0 && (wait.revents & POLLOUT) == 0 && (wait.revents & (POLLHUP | POLLERR)))
            return ERROR_GEN_FAILURE;
    }
    return NO_ERROR;
}

APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams, ULONG cbParmLenMax,
                   PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen) {
    std::shared_ptr<DosHandle> handle = dosFindHandle(hDevice);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (category != IOCTL_ASYNC)
        return ERROR_INVALID_CATEGORY;
    const ULONG parmBytes = parmLength(cbParmLenMax, pcbParmLen);
    std::vector<std::string> notes;
    APIRET rc;
    {
        std::lock_guard lock(handle->mutex);
        switch (handle->kind) {
        case DosHandleKind::Double:
            rc = handle->device->ioctl(category, function, pParams, parmBytes, pData, cbDataLenMax);
            if (rc == NO_ERROR && pcbDataLen)
                *pcbDataLen = packetLength(function);
            break;
        case DosHandleKind::Terminal:
            rc = terminalControl(*handle, function, pParams, parmBytes, pData, cbDataLenMax,
                                 pcbDataLen, notes);
            break;
        default:
            rc = ERROR_INVALID_FUNCTION;
            break;
        }
    }
    dosReport(notes);
    return rc;
}
