#include "DosFiles.h"
#include "DosErrors.h"
#include "DosInternal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Small writes (the converter writes two bytes at a time) gather here before they reach the file.
constexpr std::size_t writeBufferBytes = 16384;

// Repeats short writes until everything is out. *written is correct on failure too, so a caller
// can report how much reached the file.
APIRET writeAll(int fd, const unsigned char* data, std::size_t length, std::size_t* written) {
    *written = 0;
    while (*written < length) {
        ssize_t n = ::write(fd, data + *written, length - *written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return DosMapErrno(errno);
        }
        // A write that makes no progress without an error would loop for ever, so it counts as a
        // full disk.
        if (n == 0)
            return ERROR_DISK_FULL;
        *written += static_cast<std::size_t>(n);
    }
    return NO_ERROR;
}

APIRET flushWriteBuffer(DosHandle& handle) {
    if (handle.writeBuffer.empty())
        return NO_ERROR;
    std::size_t written = 0;
    APIRET rc = writeAll(handle.fd, handle.writeBuffer.data(), handle.writeBuffer.size(), &written);
    // What did not reach the file is dropped either way: retrying a full disk would only repeat the
    // error, and the caller learns of it from this code.
    handle.writeBuffer.clear();
    return rc;
}

// The low four bits choose what happens to an existing file, the next four what happens when there
// is none. Bits above these eight are refused.
bool validOpenFlags(ULONG openFlags) {
    const ULONG ifExists = openFlags & 0x0F;
    const ULONG ifNew = openFlags & 0xF0;
    return (openFlags & ~0xFFu) == 0 && ifExists <= OPEN_ACTION_REPLACE_IF_EXISTS &&
           ifNew <= OPEN_ACTION_CREATE_IF_NEW;
}

// The sharing field must hold one of the four named modes; leaving it at zero is an error, not a
// default. Direct disk access and bits above the low sixteen are refused as well.
bool validOpenMode(ULONG openMode) {
    const ULONG access = openMode & 0x07;
    const ULONG share = openMode & 0x70;
    return access <= OPEN_ACCESS_READWRITE && share >= OPEN_SHARE_DENYREADWRITE &&
           share <= OPEN_SHARE_DENYNONE && (openMode & 0x08) == 0 &&
           (openMode & OPEN_FLAGS_DASD) == 0 && (openMode & ~0xFFFFu) == 0;
}

// Opens `path` honouring the open actions; *action tells what happened.
APIRET openWithActions(const std::string& path, ULONG openFlags, int accessFlags, int* fd,
                       ULONG* action, bool* created) {
    const ULONG ifExists = openFlags & 0x0F;
    const bool createIfNew = (openFlags & 0xF0) == OPEN_ACTION_CREATE_IF_NEW;
    // O_NOCTTY keeps a serial port from becoming the controlling terminal of the process, and
    // O_CLOEXEC keeps the descriptor out of programs started with exec.
    const int base = accessFlags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    *created = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (createIfNew) {
            // O_EXCL makes the creation atomic, so FILE_CREATED is reported only when this call
            // made the file. DosOpen relies on that when it deletes the file after a later
            // failure.
            int newFd = ::open(path.c_str(), base | O_CREAT | O_EXCL, 0666);
            if (newFd >= 0) {
                *fd = newFd;
                *action = FILE_CREATED;
                *created = true;
                return NO_ERROR;
            }
            if (errno != EEXIST)
                return dosPathError(errno, path);
        }
        if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) {
            if (createIfNew)
                return ERROR_OPEN_FAILED;
            // Both actions say fail here, so nothing is ever opened; the lookup only separates a
            // missing directory from the other cases.
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0)
                return ERROR_OPEN_FAILED;
            return errno == ENOENT && !dosParentDirectoryExists(path) ? ERROR_PATH_NOT_FOUND
                                                                      : ERROR_OPEN_FAILED;
        }
        // A file to be replaced is cut only after the sharing check (DosOpen): a handle that
        // denies writers must not lose its file to an open that is then refused.
        const bool replace = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
        // Without O_CREAT, ENOENT here means that the file is missing, which is handled below;
        // other errors end the attempt at once.
        int existingFd = ::open(path.c_str(), base);
        if (existingFd >= 0) {
            *fd = existingFd;
            *action = replace ? FILE_TRUNCATED : FILE_EXISTED;
            return NO_ERROR;
        }
        if (errno != ENOENT)
            return dosPathError(errno, path);
        if (!dosParentDirectoryExists(path))
            return ERROR_PATH_NOT_FOUND;
        if (!createIfNew)
            return ERROR_OPEN_FAILED;
        // Deleted between the two opens: try again.
    }
    // Reached when all eight rounds found the name taken for creation yet missing for opening. A
    // symbolic link to a missing target does this every time, since O_EXCL refuses the link itself
    // and the plain open follows it.
    return ERROR_OPEN_FAILED;
}

// Sharing on ordinary files, within one machine. Every open description of the file holds a read
// lock on marker bytes far beyond any data: one for each access it has, one for each access it
// denies. A new open first takes its own markers, then looks for a marker of another description
// that conflicts with it; of two opens racing each other, at least the later one sees the
// other, so two conflicting opens never both succeed. The locks are open-file-description locks:
// they stand between the handles of this process as between processes, and go with the
// descriptor.
enum ShareMarker : off_t { readAccess, writeAccess, denyRead, denyWrite };
// The four markers take the offsets from this base to base + 3, which leaves room below the
// largest offset so that start plus length cannot overflow.
constexpr off_t shareMarkerBase = std::numeric_limits<off_t>::max() - 8;

// Asks whether a write lock could be placed on the marker byte: any read lock of another open
// description stands in its way, while locks of fd's own description do not count. If the query
// itself fails, the marker counts as free. The structure starts zeroed because
// open-file-description locks require l_pid to be 0.
bool markerHeldElsewhere(int fd, ShareMarker marker) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = shareMarkerBase + marker;
    probe.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// A descriptor that may take read locks on the file open as fd: fd itself when it reads, else a
// read-only reopening of the same file (-1 in *extra when fd serves).
int shareLockDescriptor(int fd, bool canRead, const std::string& path, int* extra) {
    *extra = -1;
    if (canRead)
        return fd;
    // A read lock needs a descriptor open for reading, which a write-only handle lacks. Going
    // through /proc reaches the same file even if its name has since been moved or reused.
    int reopened = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (reopened < 0) {
        reopened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat mine {
        }, other{};
        // The path may by now lead to another file, and locks on that one would protect nothing.
        // Device and inode numbers must both match.
        if (reopened >= 0 && (::fstat(fd, &mine) != 0 || ::fstat(reopened, &other) != 0 ||
                              mine.st_dev != other.st_dev || mine.st_ino != other.st_ino)) {
            ::close(reopened);
            reopened = -1;
        }
    }
    *extra = reopened;
    return reopened;
}

// Whether an open description other than the one of fd holds any sharing marker: the file is then
// in use by another open.
bool openElsewhere(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = shareMarkerBase;
    probe.l_len = denyWrite + 1;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Takes this open's markers and checks them against the other open descriptions of the file.
// A file that cannot be locked (no read permission for the lock descriptor, a file system
// without locks) is opened without the check.
APIRET claimSharing(DosHandle& handle, ULONG openMode, const std::string& path) {
    const ULONG share = openMode & 0x70;
    const bool deniesRead = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYREAD;
    const bool deniesWrite = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYWRITE;
    // Markers and probes must use this one descriptor. Through two different descriptions the
    // handle would see its own markers as foreign: one that writes and denies writers would
    // conflict with itself.
    int lockFd = shareLockDescriptor(handle.fd, handle.canRead, path, &handle.shareFd);
    if (lockFd < 0)
        return NO_ERROR;
    // Each row pairs a marker to take with the one that rules it out. Suppose a first handle reads
    // and denies writers, so it holds readAccess and denyWrite. A second open for writing that
    // denies nothing takes writeAccess, finds denyWrite held and is refused; a second open for
    // reading looks for denyRead, finds it free and succeeds.
    const struct {
        bool applies;
        ShareMarker mine;
        ShareMarker conflicting;
    } claims[] = {{handle.canRead, readAccess, denyRead},
                  {handle.canWrite, writeAccess, denyWrite},
                  {deniesRead, denyRead, readAccess},
                  {deniesWrite, denyWrite, writeAccess}};
    for (const auto& claim : claims) {
        if (!claim.applies)
            continue;
        struct flock marker {};
        marker.l_type = F_RDLCK;
        marker.l_whence = SEEK_SET;
        marker.l_start = shareMarkerBase + claim.mine;
        marker.l_len = 1;
        if (::fcntl(lockFd, F_OFD_SETLK, &marker) != 0)
            return NO_ERROR;
    }
    // Starts only after all markers are in place, which the argument about racing opens depends
    // on. A refused open leaves its markers set; they go when DosOpen closes the descriptors.
    for (const auto& claim : claims)
        if (claim.applies && markerHeldElsewhere(lockFd, claim.conflicting))
            return ERROR_SHARING_VIOLATION;
    return NO_ERROR;
}

// Reads the fields as local time and leaves *result alone on failure. Only the lower bound of the
// day is checked here, since the upper one depends on the month and is left to the comparison
// after mktime.
bool fatToTime(FDATE date, FTIME time, std::time_t* result) {
    if (date.month < 1 || date.month > 12 || date.day < 1 || time.hours > 23 || time.minutes > 59 ||
        time.twosecs > 29)
        return false;
    std::tm fields{};
    // The FAT year counts from 1980 and tm_year from 1900, so 30 becomes 110, the year 2010.
    fields.tm_year = date.year + 80;
    fields.tm_mon = date.month - 1;
    fields.tm_mday = date.day;
    fields.tm_hour = time.hours;
    fields.tm_min = time.minutes;
    fields.tm_sec = time.twosecs * 2;
    // A negative value makes mktime work out for itself whether daylight saving time applied on
    // that date.
    fields.tm_isdst = -1;
    std::time_t t = std::mktime(&fields);
    // mktime moves 30 February to March; a day that does not exist is refused, not moved. An hour
    // skipped by a clock change may move, which is the local clock's own answer.
    if (t == static_cast<std::time_t>(-1) || fields.tm_mday != date.day ||
        fields.tm_mon != date.month - 1)
        return false;
    *result = t;
    return true;
}

// Times outside the FAT range are clamped instead of wrapping in the seven-bit year: before 1980
// gives 1 January 1980 00:00:00, after 2107 gives 31 December 2107 23:59:58.
void timeToFat(std::time_t t, FDATE* date, FTIME* time) {
    std::tm fields{};
    localtime_r(&t, &fields);
    if (fields.tm_year < 80) {
        *date = FDATE{1, 1, 0};
        *time = FTIME{0, 0, 0};
        return;
    }
    if (fields.tm_year > 80 + 127) {
        *date = FDATE{31, 12, 127};
        *time = FTIME{29, 59, 23};
        return;
    }
    date->day = static_cast<USHORT>(fields.tm_mday);
    date->month = static_cast<USHORT>(fields.tm_mon + 1);
    date->year = static_cast<USHORT>(fields.tm_year - 80);
    // Seconds are stored in steps of two, so 37 becomes 18 and reads back as 36. A leap second,
    // 60, would give 30, which fatToTime refuses, hence the limit of 29.
    time->twosecs = static_cast<USHORT>(fields.tm_sec / 2 > 29 ? 29 : fields.tm_sec / 2);
    time->minutes = static_cast<USHORT>(fields.tm_min);
    time->hours = static_cast<USHORT>(fields.tm_hour);
}

bool isZero(FDATE date, FTIME time) {
    return date.day == 0 && date.month == 0 && date.year == 0 && time.twosecs == 0 &&
           time.minutes == 0 && time.hours == 0;
}

} // namespace

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
    (void)ulAttribute;
    if (phf)
        *phf = NULLHANDLE;
    if (!pszFileName || !phf || !pulAction || peaop2 || !validOpenFlags(fsOpenFlags) ||
        !validOpenMode(fsOpenMode))
        return ERROR_INVALID_PARAMETER;
    const ULONG access = fsOpenMode & 0x07;
    const bool exclusive = (fsOpenMode & 0x70) == OPEN_SHARE_DENYREADWRITE;
    const bool replace = (fsOpenFlags & 0x0F) == OPEN_ACTION_REPLACE_IF_EXISTS;
    if (replace && access == OPEN_ACCESS_READONLY)
        return ERROR_INVALID_PARAMETER;

    auto handle = std::make_shared<DosHandle>();
    handle->canRead = access != OPEN_ACCESS_WRITEONLY;
    handle->canWrite = access != OPEN_ACCESS_READONLY;

    const std::string converted = dosConvertSeparators(pszFileName);
    std::shared_ptr<DosDeviceDouble> device;
    if (APIRET rc = dosOpenDeviceDouble(converted, exclusive, &device); rc != NO_ERROR)
        return rc;
    if (device) {
        handle->kind = DosHandleKind::Double;
        handle->device = std::move(device);
        handle->deviceName = converted;
        handle->exclusive = exclusive;
        *pulAction = FILE_EXISTED;
        *phf = dosAddHandle(std::move(handle));
        return NO_ERROR;
    }

    const std::string path = dosDeviceName(converted);
    int accessFlags = access == OPEN_ACCESS_READONLY    ? O_RDONLY
                      : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY
                                                        : O_RDWR;
    if (fsOpenMode & OPEN_FLAGS_WRITE_THROUGH)
        accessFlags |= O_DSYNC;
    int fd = -1;
    bool created = false;
    ULONG action = 0;
    if (APIRET rc = openWithActions(path, fsOpenFlags, accessFlags, &fd, &action, &created);
        rc != NO_ERROR) {
        // A device opened for itself alone is a serial port: say why, beside the code.
        if (exclusive)
            dosReport(dosDeviceOpenNote(path, errno));
        return rc;
    }

    auto fail = [&](APIRET rc) {
        // A file this open created goes again, unless another open has found it meanwhile (the
        // sharing check refused this one for that very reason): that one keeps its file.
        if (created && !openElsewhere(handle->shareFd >= 0 ? handle->shareFd : fd))
            ::unlink(path.c_str());
        ::close(fd);
        if (handle->shareFd >= 0)
            ::close(handle->shareFd);
        return rc;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(DosMapErrno(errno));
    if (S_ISDIR(info.st_mode))
        return fail(ERROR_ACCESS_DENIED);

    if (S_ISCHR(info.st_mode) && ::isatty(fd)) {
        handle->kind = DosHandleKind::Terminal;
        handle->pseudoTerminal = dosIsPseudoTerminal(fd);
        // flock conflicts between open descriptions, so it also holds against this process and
        // against root, which TIOCEXCL does not stop.
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            const int error = errno;
            dosReport(dosDeviceOpenNote(path, error));
            return fail(error == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : DosMapErrno(error));
        }
        if (exclusive && ::ioctl(fd, TIOCEXCL) != 0) {
            const int error = errno;
            dosReport(dosDeviceOpenNote(path, error));
            return fail(DosMapErrno(error));
        }
        handle->fd = fd;
        SerialSettings settings = defaultSerialSettings();
        termios current{};
        if (::tcgetattr(fd, &current) == 0) {
            speed_t speed = cfgetospeed(&current);
            for (ULONG rate : {9600u, 19200u, 38400u, 57600u, 115200u, 230400u}) {
                speed_t candidate;
                if (serialSpeedFor(rate, &candidate) && candidate == speed)
                    settings.bitRate = rate;
            }
        }
        std::vector<std::string> notes;
        if (APIRET rc = dosApplySerialSettings(*handle, settings, notes); rc != NO_ERROR)
            return fail(rc);
        handle->serial = settings;
        *pulAction = action;
        *phf = dosAddHandle(std::move(handle));
        dosReport(notes);
        return NO_ERROR;
    }

    // Only terminals keep O_NONBLOCK; it was there so that opening one never waits for carrier.
    int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags < 0 || ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0)
        return fail(DosMapErrno(errno));
    if (S_ISREG(info.st_mode)) {
        handle->kind = DosHandleKind::File;
        handle->fd = fd;
        if (APIRET rc = claimSharing(*handle, fsOpenMode, path); rc != NO_ERROR)
            return fail(rc);
        if (action == FILE_TRUNCATED && ::ftruncate(fd, 0) != 0)
            return fail(DosMapErrno(errno));
        if ((action == FILE_CREATED || action == FILE_TRUNCATED) && cbFile > 0 &&
            ::ftruncate(fd, static_cast<off_t>(cbFile)) != 0)
            return fail(DosMapErrno(errno));
        handle->bufferWrites = (fsOpenMode & (OPEN_FLAGS_WRITE_THROUGH | OPEN_FLAGS_NO_CACHE)) == 0;
    } else {
        handle->kind = DosHandleKind::OtherDevice;
    }
    handle->fd = fd;
    *pulAction = action;
    *phf = dosAddHandle(std::move(handle));
    return NO_ERROR;
}

// Holds the handle's mutex for the whole read, so calls on the same handle take turns. The end of
// the file is not an error: the call returns NO_ERROR with a short count, or with 0 when nothing
// was left.
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    if (pcbActual)
        *pcbActual = 0;
    std::shared_ptr<DosHandle> handle = dosFindHandle(hFile);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (!pcbActual || (!pBuffer && cbRead > 0))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(handle->mutex);
    if (!handle->canRead)
        return ERROR_ACCESS_DENIED;
    auto* data = static_cast<unsigned char*>(pBuffer);
    switch (handle->kind) {
    case DosHandleKind::Double:
        return handle->device->read(data, cbRead, pcbActual);
    case DosHandleKind::Terminal:
        return dosTerminalRead(*handle, data, cbRead, pcbActual);
    case DosHandleKind::File:
    case DosHandleKind::OtherDevice:
        break;
    }
    // Buffered bytes belong before the current position. Reading first would move the position and
    // they would land in the wrong place.
    if (APIRET rc = flushWriteBuffer(*handle); rc != NO_ERROR)
        return rc;
    ULONG got = 0;
    while (got < cbRead) {
        ssize_t n = ::read(handle->fd, data + got, cbRead - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *pcbActual = got;
            return DosMapErrno(errno);
        }
        if (n == 0)
            break;
        got += static_cast<ULONG>(n);
        // A regular file is read until the request is full or the file ends. Another device
        // returns what its first successful read gave, because asking again could wait for data
        // that never comes.
        if (handle->kind == DosHandleKind::OtherDevice)
            break;
    }
    *pcbActual = got;
    return NO_ERROR;
}

APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual) {
    if (pcbActual)
        *pcbActual = 0;
    std::shared_ptr<DosHandle> handle = dosFindHandle(hFile);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (!pcbActual || (!pBuffer && cbWrite > 0))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(handle->mutex);
    if (!handle->canWrite)
        return ERROR_ACCESS_DENIED;
    const auto* data = static_cast<const unsigned char*>(pBuffer);
    switch (handle->kind) {
    case DosHandleKind::Double:
        return handle->device->write(data, cbWrite, pcbActual);
    case DosHandleKind::Terminal:
        return dosTerminalWrite(*handle, data, cbWrite, pcbActual);
    case DosHandleKind::File:
    case DosHandleKind::OtherDevice:
        break;
    }
    // Success here means only that the bytes are in the buffer; a disk error shows up in a later
    // write, read, reset or close on this handle. Until the flush, other handles do not see the
    // data.
    if (handle->bufferWrites && cbWrite < writeBufferBytes) {
        // With 16382 bytes waiting, a write of 2 fills the buffer to exactly 16384 and stays
        // there. The next write of 2 would make 16386, so the buffer is flushed first and then
        // holds just those 2.
        if (handle->writeBuffer.size() + cbWrite > writeBufferBytes) {
            if (APIRET rc = flushWriteBuffer(*handle); rc != NO_ERROR)
                return rc;
        }
        handle->writeBuffer.insert(handle->writeBuffer.end(), data, data + cbWrite);
        *pcbActual = cbWrite;
        return NO_ERROR;
    }
    // A large or unbuffered write goes straight to the file, so older bytes must leave first to
    // keep the order. If they fail, the new data is not written and the count stays 0.
    if (APIRET rc = flushWriteBuffer(*handle); rc != NO_ERROR)
        return rc;
    std::size_t written = 0;
    APIRET rc = writeAll(handle->fd, data, cbWrite, &written);
    *pcbActual = static_cast<ULONG>(written);
    return rc;
}

APIRET DosResetBuffer(HFILE hFile) {
    std::shared_ptr<DosHandle> handle = dosFindHandle(hFile);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(handle->mutex);
    if (handle->kind != DosHandleKind::File)
        return NO_ERROR;
    // fdatasync knows nothing of bytes still held in this process, so they have to reach the
    // kernel first.
    if (APIRET rc = flushWriteBuffer(*handle); rc != NO_ERROR)
        return rc;
    if (handle->canWrite && ::fdatasync(handle->fd) != 0)
        return DosMapErrno(errno);
    return NO_ERROR;
}

APIRET DosClose(HFILE hFile) {
    // Taking the handle out of the table first makes a second close fail with
    // ERROR_INVALID_HANDLE. The lock below then waits for a call still running on it.
    std::shared_ptr<DosHandle> handle = dosRemoveHandle(hFile);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    std::lock_guard lock(handle->mutex);
    if (handle->kind == DosHandleKind::Double) {
        dosCloseDeviceDouble(handle->deviceName, handle->exclusive);
        handle->device.reset();
        return NO_ERROR;
    }
    // The last chance to report a failed buffered write. The descriptor is closed regardless, and
    // the flush error takes precedence over one from close.
    APIRET rc = flushWriteBuffer(*handle);
    // On Linux the descriptor is released even when close reports EINTR, so that is no failure and
    // must not be retried: the number may already belong to another file.
    if (::close(handle->fd) != 0 && rc == NO_ERROR && errno != EINTR)
        rc = DosMapErrno(errno);
    handle->fd = -1;
    if (handle->shareFd >= 0)
        ::close(handle->shareFd);
    // The marker locks of a write-only handle live on this descriptor, so it has to stay open as
    // long as the handle does.
    handle->shareFd = -1;
    return rc;
}

APIRET DosDelete(PCSZ pszFile) {
    if (!pszFile)
        return ERROR_INVALID_PARAMETER;
    const std::string path = dosConvertSeparators(pszFile);
    if (::unlink(path.c_str()) != 0)
        return dosPathError(errno, path);
    return NO_ERROR;
}

namespace {

APIRET moveFile(PCSZ oldName, PCSZ newName, bool replace) {
    if (!oldName || !newName)
        return ERROR_INVALID_PARAMETER;
    const std::string from = dosConvertSeparators(oldName);
    const std::string to = dosConvertSeparators(newName);
    int rc = 0;
    if (replace) {
        rc = ::rename(from.c_str(), to.c_str());
    } else {
        rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // A file system that cannot refuse in the same step: look first. Only a file made in
        // between by someone else can then be replaced.
        if (rc != 0 && errno == EINVAL) {
            struct stat info {};
            if (::lstat(to.c_str(), &info) == 0)
                errno = EEXIST;
            else
                rc = ::rename(from.c_str(), to.c_str());
        }
    }
    if (rc == 0)
        return NO_ERROR;
    const int error = errno;
    if (error == EEXIST || error == ENOTEMPTY)
        return ERROR_ACCESS_DENIED;
    if (error == ENOENT)
        return dosParentDirectoryExists(from) && dosParentDirectoryExists(to)
                   ? ERROR_FILE_NOT_FOUND
                   : ERROR_PATH_NOT_FOUND;
    return DosMapErrno(error);
}

} // namespace

APIRET DosMove(PCSZ pszOld, PCSZ pszNew) {
    return moveFile(pszOld, pszNew, false);
}

APIRET DosMoveReplacing(PCSZ pszOld, PCSZ pszNew) {
    return moveFile(pszOld, pszNew, true);
}

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    if (!pszPathName || !pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (cbInfoBuf < sizeof(FILESTATUS3))
        return ERROR_BUFFER_OVERFLOW;
    const std::string path = dosConvertSeparators(pszPathName);
    struct statx info {};
    // With flags 0 a symbolic link is followed, so the result describes its target.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return dosPathError(errno, path);
    FILESTATUS3 status{};
    const std::time_t written = static_cast<std::time_t>(info.stx_mtime.tv_sec);
    const std::time_t accessed = static_cast<std::time_t>(info.stx_atime.tv_sec);
    // Not every file system records a creation time; the mask tells whether it was filled in, and
    // the last write time stands in when it was not.
    const std::time_t born =
        (info.stx_mask & STATX_BTIME) ? static_cast<std::time_t>(info.stx_btime.tv_sec) : written;
    timeToFat(born, &status.fdateCreation, &status.ftimeCreation);
    timeToFat(accessed, &status.fdateLastAccess, &status.ftimeLastAccess);
    timeToFat(written, &status.fdateLastWrite, &status.ftimeLastWrite);
    // Sizes are 64 bits wide and the result fields 32. A file of 4 GiB or more is reported as
    // 4294967295 bytes, not as the remainder a plain cast would leave.
    const auto clamp = [](std::uint64_t value) {
        return static_cast<ULONG>(value > 0xFFFFFFFFu ? 0xFFFFFFFFu : value);
    };
    status.cbFile = clamp(info.stx_size);
    status.cbFileAlloc = clamp(info.stx_blocks * 512u);
    status.attrFile = FILE_NORMAL;
    if (S_ISDIR(info.stx_mode))
        status.attrFile |= FILE_DIRECTORY;
    // Looks at the owner's write permission alone, not at whether the caller could write to the
    // file.
    if ((info.stx_mode & S_IWUSR) == 0)
        status.attrFile |= FILE_READONLY;
    // The result is built locally and copied at the end, so the caller's buffer need not be
    // aligned and stays untouched on an error.
    std::memcpy(pInfoBuf, &status, sizeof status);
    return NO_ERROR;
}

// Sets only the last access and last write times; creation time, sizes and attributes in the
// packet are ignored.
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions) {
    if (!pszPathName || !pInfoBuf || flOptions != 0)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (cbInfoBuf < sizeof(FILESTATUS3))
        return ERROR_BUFFER_OVERFLOW;
    FILESTATUS3 status;
    std::memcpy(&status, pInfoBuf, sizeof status);
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    const struct {
        FDATE date;
        FTIME time;
    } pairs[2] = {{status.fdateLastAccess, status.ftimeLastAccess},
                  {status.fdateLastWrite, status.ftimeLastWrite}};
    for (int i = 0; i < 2; ++i) {
        // A pair that is all zero means leave this time alone, and its entry keeps UTIME_OMIT.
        if (isZero(pairs[i].date, pairs[i].time))
            continue;
        std::time_t t;
        // Both pairs are converted before the file is touched, so a bad write time does not leave
        // a new access time behind.
        if (!fatToTime(pairs[i].date, pairs[i].time, &t))
            return ERROR_INVALID_PARAMETER;
        times[i] = timespec{t, 0};
    }
    const std::string path = dosConvertSeparators(pszPathName);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return dosPathError(errno, path);
    return NO_ERROR;
}

// Checks that no other bits are set and does nothing more; no setting is stored.
APIRET DosError(ULONG error) {
    return (error & ~(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION)) == 0 ? NO_ERROR
                                                                        : ERROR_INVALID_PARAMETER;
}
