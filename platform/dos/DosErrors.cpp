/*
 * Turns errno values into return codes and passes diagnostic texts to a sink that the program
 * installs. Path calls go through dosPathError, which looks at the file system once more before
 * the plain mapping applies. The sink is shared by all threads and guarded by its own mutex.
 */
#include "DosErrors.h"
#include "DosInternal.h"

#include <cerrno>
#include <sys/stat.h>

APIRET DosMapErrno(int errorNumber) {
    switch (errorNumber) {
    case 0:
        return NO_ERROR;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EIO:
        return ERROR_GEN_FAILURE;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ENXIO:
    case ENODEV:
        return ERROR_OPEN_FAILED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTTY:
        return ERROR_INVALID_FUNCTION;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Looks only at the text before the last slash: "a/b" checks "a", "b" checks "." and "/b" checks
// "/".
bool dosParentDirectoryExists(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    std::string parent;
    if (slash == std::string::npos)
        parent = ".";
    else if (slash == 0)
        parent = "/";
    else
        parent = path.substr(0, slash);
    struct stat info {};
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ENOENT does not say which part of the path is missing, so the parent is checked. The error comes
// in by value because that check may itself change errno.
APIRET dosPathError(int errorNumber, const std::string& path) {
    if (errorNumber == ENOENT && !dosParentDirectoryExists(path))
        return ERROR_PATH_NOT_FOUND;
    return DosMapErrno(errorNumber);
}

namespace {
std::mutex sinkMutex;
std::function<void(const std::string&)> sink;
} // namespace

void DosSetDiagnosticSink(std::function<void(const std::string&)> newSink) {
    std::lock_guard lock(sinkMutex);
    sink = std::move(newSink);
}

void dosReport(const std::vector<std::string>& texts) {
    if (texts.empty())
        return;
    // The copy lets the sink run without the lock, so a sink that calls DosSetDiagnosticSink does
    // not deadlock.
    std::function<void(const std::string&)> current;
    {
        std::lock_guard lock(sinkMutex);
        current = sink;
    }
    if (!current)
        return;
    for (const std::string& text : texts)
        current(text);
}

void dosReport(const std::string& text) {
    dosReport(std::vector<std::string>{text});
}
