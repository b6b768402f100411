#pragma once
// System values, the process-wide critical section, sleeping.

#include "DosTypes.h"

inline constexpr ULONG QSV_VERSION_MAJOR = 11;
inline constexpr ULONG QSV_VERSION_MINOR = 12;
inline constexpr ULONG QSV_VERSION_REVISION = 13;

// Fills ULONGs for the indexes ulStart..ulLast (only 11..13 exist here): major 20 and minor 45,
// or what the environment variable ZOTRA_SYSTEM_VERSION says ("20.30": major 20, minor 30; a
// value that is not two numbers with a point is reported through the diagnostic sink and
// ignored); revision 0. Never blocks. Codes: ERROR_INVALID_PARAMETER (87) for an index outside
// 11..13 or ulStart > ulLast or a null buffer; ERROR_BUFFER_OVERFLOW (111) when cbBuf is too small.
APIRET DosQuerySysInfo(ULONG ulStart, ULONG ulLast, PVOID pBuf, ULONG cbBuf);

// A process-wide recursive lock (other threads are not frozen as on the original system; they
// wait only when they enter too). Enter blocks until the lock is free. Never hold it while waiting
// for another thread. Exit without a matching enter on this thread gives
// ERROR_CRITSEC_UNDERFLOW (310); otherwise both return NO_ERROR.
APIRET DosEnterCritSec();
APIRET DosExitCritSec();

// Sleeps at least msec milliseconds (0 yields the processor). Always NO_ERROR.
APIRET DosSleep(ULONG msec);
