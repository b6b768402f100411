#pragma once
// The Control Program's scalar types and return codes, sized as on OS/2 (ULONG is 32 bits there,
// so it is spelled uint32_t here rather than unsigned long, which is 64 bits on this platform).

#include <cstdint>

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL32 = std::uint32_t;
using APIRET = ULONG;
using HFILE = ULONG;
using PID = ULONG;
using PVOID = void*;
using PBYTE = BYTE*;
using PUSHORT = USHORT*;
using PULONG = ULONG*;
using PHFILE = HFILE*;
using PPID = PID*;
using PSZ = char*;
using PCSZ = const char*;

// A handle value DosOpen never hands out; a field "without a valid handle" holds this.
inline constexpr HFILE NULLHANDLE = 0;

// Return codes. Every Dos* function returns one of these; errno values reach callers only through
// DosMapErrno (DosErrors.h).
inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_INVALID_FUNCTION = 1;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_INVALID_ACCESS = 12;
inline constexpr APIRET ERROR_WRITE_PROTECT = 19;
inline constexpr APIRET ERROR_GEN_FAILURE = 31;
inline constexpr APIRET ERROR_SHARING_VIOLATION = 32;
inline constexpr APIRET ERROR_FILE_EXISTS = 80;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_NO_PROC_SLOTS = 89;
inline constexpr APIRET ERROR_BROKEN_PIPE = 109;
inline constexpr APIRET ERROR_OPEN_FAILED = 110;
inline constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
inline constexpr APIRET ERROR_DISK_FULL = 112;
inline constexpr APIRET ERROR_INVALID_CATEGORY = 117;
inline constexpr APIRET ERROR_INVALID_LEVEL = 124;
inline constexpr APIRET ERROR_BAD_EXE_FORMAT = 193;
inline constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr APIRET ERROR_CRITSEC_UNDERFLOW = 310;
