#pragma once
// Files and devices: open, read, write, flush, close, delete, path information, hard-error mode.
//
// Names: "\" is a path separator (turned into "/"); names are case-sensitive. "COM1" ... "COM9"
// open /dev/ttyS0 ... /dev/ttyS8; any other name is used as typed. A name registered with
// DosInstallDeviceDouble opens that double instead.
//
// Handles are never reused within a process, so a stale handle fails with ERROR_INVALID_HANDLE
// and never reaches a file opened later. NULLHANDLE is never handed out.

#include "DosTypes.h"

// Open actions (DosOpen's fsOpenFlags): the low nibble says what to do when the file exists, the
// high nibble what to do when it does not.
inline constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
inline constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
inline constexpr ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
inline constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
inline constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;

// Open mode (DosOpen's fsOpenMode).
inline constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
inline constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
inline constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
inline constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
inline constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
inline constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
inline constexpr ULONG OPEN_FLAGS_NOINHERIT = 0x0080;
inline constexpr ULONG OPEN_FLAGS_NO_LOCALITY = 0x0000;
inline constexpr ULONG OPEN_FLAGS_SEQUENTIAL = 0x0100;
inline constexpr ULONG OPEN_FLAGS_RANDOM = 0x0200;
inline constexpr ULONG OPEN_FLAGS_RANDOMSEQUENTIAL = 0x0300;
inline constexpr ULONG OPEN_FLAGS_NO_CACHE = 0x1000;
inline constexpr ULONG OPEN_FLAGS_FAIL_ON_ERROR = 0x2000;
inline constexpr ULONG OPEN_FLAGS_WRITE_THROUGH = 0x4000;
inline constexpr ULONG OPEN_FLAGS_DASD = 0x8000;

// What DosOpen did (its *pulAction).
inline constexpr ULONG FILE_EXISTED = 0x0001;
inline constexpr ULONG FILE_CREATED = 0x0002;
inline constexpr ULONG FILE_TRUNCATED = 0x0003;
// Another name for FILE_EXISTED, for code that says "opened".
inline constexpr ULONG FILE_OPENED = FILE_EXISTED;

// File attributes.
inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG FILE_READONLY = 0x0001;
inline constexpr ULONG FILE_HIDDEN = 0x0002;
inline constexpr ULONG FILE_SYSTEM = 0x0004;
inline constexpr ULONG FILE_DIRECTORY = 0x0010;
inline constexpr ULONG FILE_ARCHIVED = 0x0020;

// Information levels of DosQueryPathInfo/DosSetPathInfo.
inline constexpr ULONG FIL_STANDARD = 1;
inline constexpr ULONG FIL_QUERYEASIZE = 2;

// DosError's hard-error modes.
inline constexpr ULONG FERR_DISABLEHARDERR = 0x0000;
inline constexpr ULONG FERR_ENABLEHARDERR = 0x0001;
inline constexpr ULONG FERR_ENABLEEXCEPTION = 0x0000;
inline constexpr ULONG FERR_DISABLEEXCEPTION = 0x0002;

// FAT date and time words, local time, two-second resolution. Bit 0 is the first field.
struct FDATE {
    USHORT day : 5;   // 1..31
    USHORT month : 4; // 1..12
    USHORT year : 7;  // years since 1980
};
struct FTIME {
    USHORT twosecs : 5; // seconds / 2
    USHORT minutes : 6;
    USHORT hours : 5;
};
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2);

// Level-1 path information: the 24-byte block.
struct FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
};
static_assert(sizeof(FILESTATUS3) == 24);
using PFILESTATUS3 = FILESTATUS3*;

// Extended attributes are not supported; DosOpen takes only a null pointer here.
struct EAOP2;
using PEAOP2 = EAOP2*;

// Opens or creates a file or device. Never blocks for long: a serial device is opened without
// waiting for carrier. fsOpenFlags is a combination of OPEN_ACTION_*; fsOpenMode of one
// OPEN_ACCESS_*, one OPEN_SHARE_* and OPEN_FLAGS_*. cbFile is the size given to a file that is
// created or replaced; ulAttribute is accepted (the file gets the process's default permissions).
// On success *phf is the new handle and *pulAction FILE_EXISTED, FILE_CREATED or FILE_TRUNCATED.
// Codes: ERROR_OPEN_FAILED (110) when the open action says to fail (exists with
// OPEN_ACTION_FAIL_IF_EXISTS, missing without OPEN_ACTION_CREATE_IF_NEW); ERROR_PATH_NOT_FOUND (3)
// when a directory of the path is missing; ERROR_ACCESS_DENIED (5), also for a directory;
// ERROR_SHARING_VIOLATION (32) when a serial device opened with OPEN_SHARE_DENYREADWRITE is
// already open (here or in another process), and when an ordinary file is open (here or in another
// process on this machine) with a sharing mode that denies the access asked for, or with an access
// that the sharing mode asked for denies; ERROR_INVALID_PARAMETER (87) for bad flags, a non-null
// peaop2 or a null phf/pulAction; other codes from DosMapErrno. On failure nothing is created and
// *phf is NULLHANDLE.
// A terminal device is set to raw 8N1 at once; a serial device opened deny-read-write is
// exclusive (TIOCEXCL and a non-blocking flock). An ordinary file's sharing is kept with
// open-file-description locks, so it binds every program that opens the file through DosOpen,
// not others; a file being replaced is cut only once the open is allowed. OPEN_FLAGS_WRITE_THROUGH
// means O_DSYNC.
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);

// Reads up to cbRead bytes; *pcbActual is what was read, also when an error is returned.
// Files: blocks until cbRead bytes or end of file (a short count at end of file, no error).
// Serial devices: returns as soon as cbRead bytes have arrived, or, with the bytes received so far
// and NO_ERROR, once the device control block's read time-out has passed since the last byte
// received (since the call for the first byte). It sleeps in poll() meanwhile, never spins. A line
// that hung up (pseudo-terminal with no other side) looks like silence: the time-out still runs.
// Codes: ERROR_INVALID_HANDLE (6), ERROR_ACCESS_DENIED (5) on a write-only handle, others mapped.
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);

// Writes cbWrite bytes; *pcbActual is what was written, also when an error is returned.
// Files: small writes may be buffered in this process until DosResetBuffer, DosClose or a read;
// a write-through or no-cache handle is never buffered. A full disk gives ERROR_DISK_FULL (112)
// with the count that reached the file. Serial devices: blocks until every byte is handed to the
// driver; if the driver accepts nothing for the write time-out (flow control held), returns the
// short count with NO_ERROR. Codes: 6, 5 on a read-only handle, others mapped.
APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);

// Writes out this handle's buffered bytes; a file is then synchronised to disk (fdatasync). On a
// device nothing is waited for (bytes are already with the driver). Codes: 6, 112, mapped others.
APIRET DosResetBuffer(HFILE hFile);

// Flushes (as DosResetBuffer, without the sync) and closes. The handle is invalid afterwards
// whatever the result; a flush failure (112, ...) is returned after closing. Code 6 for a handle
// that is not open. Waits for a read or write in progress on the same handle to end first.
APIRET DosClose(HFILE hFile);

// Deletes a file. Codes: 2 missing, 3 directory of the path missing, 5 a directory or no right.
APIRET DosDelete(PCSZ pszFile);

// Renames a file, also into another directory of the same file system. The new name must be
// free: a file there stays as it was and the code is ERROR_ACCESS_DENIED (5), as the Control
// Program has it. Codes: 2 the file is missing, 3 a directory of either path is missing, 5 also
// no right, 87 a null name, others mapped. Never blocks for long.
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);

// Not a Control Program service: as DosMove, but a file of the new name is replaced in the same
// step, so that the name holds the old file or the new one at every moment, never neither and
// never a mixture (rename(2)). A directory of the new name is not replaced (5).
APIRET DosMoveReplacing(PCSZ pszOld, PCSZ pszNew);

// Level FIL_STANDARD: fills the FILESTATUS3 block (cbInfoBuf >= 24): creation (birth time where
// the file system keeps one, else last write), last access and last write in local time,
// truncated to two seconds and clamped to 1980..2107; size and allocated size (clamped to 32
// bits); FILE_DIRECTORY for a directory, FILE_READONLY when the owner may not write. Never blocks
// for long. Codes: 2, 3, 5, ERROR_BUFFER_OVERFLOW (111) for a short buffer, ERROR_INVALID_LEVEL
// (124) for another level, 87 for null pointers.
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);

// Level FIL_STANDARD (cbInfoBuf >= 24): sets last-access and last-write times from their FDATE/
// FTIME words (local time, two-second resolution). A pair with both words 0 is left unchanged;
// the creation pair, sizes and attributes are ignored (Linux has no settable creation time).
// flOptions must be 0. Codes: 2, 3, 5, 111, 124, 87 also for a date or time that does not exist
// (month 13, 30 February, 25 hours): then nothing changes.
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions);

// Hard-error pop-ups do not exist here: every error already comes back as a code. Accepts
// FERR_DISABLEHARDERR/FERR_ENABLEHARDERR (optionally with FERR_DISABLEEXCEPTION) and does
// nothing; any other value gives 87.
APIRET DosError(ULONG error);
