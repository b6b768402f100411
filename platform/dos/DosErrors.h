#pragma once
// The one place where POSIX errno values become Control Program return codes.

#include "DosTypes.h"

#include <functional>
#include <string>

// Maps an errno value to its return code: 0 -> NO_ERROR, ENOENT -> 2, ENOTDIR/ELOOP -> 3,
// EMFILE/ENFILE -> 4, EACCES/EPERM/EISDIR -> 5, EBADF -> 6, ENOMEM -> 8, EROFS -> 19, EIO -> 31,
// EBUSY -> 32, EEXIST -> 80, EINVAL -> 87, EPIPE -> 109, ENXIO/ENODEV -> 110, ENOSPC/EDQUOT/EFBIG
// -> 112, ENOEXEC -> 193, ENAMETOOLONG -> 206, ENOTTY -> 1; anything else -> ERROR_GEN_FAILURE.
// Pure; never blocks.
APIRET DosMapErrno(int errorNumber);

// Where this layer reports what it accepted but could not honour on this platform (a handshake
// mode with no Linux equivalent, parity on a pseudo-terminal, ...). The camera layer routes it to
// its debug log. An empty function (the default) drops the texts. The sink may be called from any
// thread that calls a Dos* function, never while this layer holds a lock of its own.
void DosSetDiagnosticSink(std::function<void(const std::string&)> sink);
