#pragma once
// Device controls of the asynchronous-communication category on a serial device.

#include "DosTypes.h"

inline constexpr ULONG IOCTL_ASYNC = 0x0001;

inline constexpr ULONG ASYNC_SETLINECTRL = 0x0042;
inline constexpr ULONG ASYNC_EXTSETBAUDRATE = 0x0043;
inline constexpr ULONG ASYNC_SETDCBINFO = 0x0053;
inline constexpr ULONG ASYNC_EXTGETBAUDRATE = 0x0063;
inline constexpr ULONG ASYNC_GETINQUECOUNT = 0x0068;
inline constexpr ULONG ASYNC_GETDCBINFO = 0x0073;

// Wire packets, little-endian and unpadded as the device driver sees them.
#pragma pack(push, 1)

// Device control block (0x73 query, 0x53 set): 11 bytes.
struct DCBINFO {
    USHORT usWriteTimeout; // hundredths of a second
    USHORT usReadTimeout;  // hundredths of a second
    BYTE fbCtlHndShake;
    BYTE fbFlowReplace;
    BYTE fbTimeout;
    BYTE bErrorReplacementChar;
    BYTE bBreakReplacementChar;
    BYTE bXONChar;
    BYTE bXOFFChar;
};
static_assert(sizeof(DCBINFO) == 11);
using PDCBINFO = DCBINFO*;

// Line control (0x42 set): data bits 5..8, parity 0 none / 1 odd / 2 even / 3 mark / 4 space,
// stop bits 0 one / 1 one and a half / 2 two.
struct LINECONTROL {
    BYTE bDataBits;
    BYTE bParity;
    BYTE bStopBits;
};
static_assert(sizeof(LINECONTROL) == 3);

// Extended bit rate (0x43 set): 5 bytes.
struct EXTBITRATE {
    ULONG ulBitRate;
    BYTE bFraction;
};
static_assert(sizeof(EXTBITRATE) == 5);

// Extended bit rate query (0x63): 15 bytes.
struct EXTBITRATEINFO {
    ULONG ulCurrBitRate;
    BYTE bCurrFraction;
    ULONG ulMinBitRate;
    BYTE bMinFraction;
    ULONG ulMaxBitRate;
    BYTE bMaxFraction;
};
static_assert(sizeof(EXTBITRATEINFO) == 15);

// Receive queue (0x68 query): characters waiting, size of the queue.
struct RXQUEUE {
    USHORT cch;
    USHORT cb;
};
static_assert(sizeof(RXQUEUE) == 4);

#pragma pack(pop)

inline constexpr BYTE LINE_PARITY_NONE = 0;
inline constexpr BYTE LINE_PARITY_ODD = 1;
inline constexpr BYTE LINE_PARITY_EVEN = 2;
inline constexpr BYTE LINE_PARITY_MARK = 3;
inline constexpr BYTE LINE_PARITY_SPACE = 4;
inline constexpr BYTE LINE_STOPBITS_1 = 0;
inline constexpr BYTE LINE_STOPBITS_15 = 1;
inline constexpr BYTE LINE_STOPBITS_2 = 2;

// fbCtlHndShake
inline constexpr BYTE MODE_DTR_MASK = 0x03;
inline constexpr BYTE MODE_DTR_CONTROL = 0x01;
inline constexpr BYTE MODE_DTR_HANDSHAKE = 0x02;
inline constexpr BYTE MODE_CTS_HANDSHAKE = 0x08;
inline constexpr BYTE MODE_DSR_HANDSHAKE = 0x10;
inline constexpr BYTE MODE_DCD_HANDSHAKE = 0x20;
inline constexpr BYTE MODE_DSR_SENSITIVITY = 0x40;
// fbFlowReplace
inline constexpr BYTE MODE_AUTO_TRANSMIT = 0x01;
inline constexpr BYTE MODE_AUTO_RECEIVE = 0x02;
inline constexpr BYTE MODE_ERROR_CHAR = 0x04;
inline constexpr BYTE MODE_NULL_STRIPPING = 0x08;
inline constexpr BYTE MODE_BREAK_CHAR = 0x10;
inline constexpr BYTE MODE_FULL_DUPLEX = 0x20;
inline constexpr BYTE MODE_RTS_MASK = 0xC0;
inline constexpr BYTE MODE_RTS_CONTROL = 0x40;
inline constexpr BYTE MODE_RTS_HANDSHAKE = 0x80;
inline constexpr BYTE MODE_TRANSMIT_TOGGLE = 0xC0;
// fbTimeout
inline constexpr BYTE MODE_NO_WRITE_TIMEOUT = 0x01;
inline constexpr BYTE MODE_READ_TIMEOUT_MASK = 0x06;
inline constexpr BYTE MODE_READ_TIMEOUT = 0x02;
inline constexpr BYTE MODE_WAIT_READ_TIMEOUT = 0x04;
inline constexpr BYTE MODE_NOWAIT_READ_TIMEOUT = 0x06;
inline constexpr BYTE MODE_EXTENDED_BUFFER_MASK = 0x18;

// Device control on a handle. Parameter and data lengths follow the system's convention: on
// entry *pcbParmLen is the length of the parameter packet given and cbDataLenMax the room for the
// data packet; on return *pcbDataLen (when not null) is the length of the data packet filled.
// Category IOCTL_ASYNC only, on a terminal device (or a device double):
//   0x42 set line control      parm LINECONTROL (3 bytes)
//   0x43 set extended bit rate parm EXTBITRATE (5 bytes): 9600, 19200, 38400, 57600, 115200 or
//                              230400 with fraction 0, anything else ERROR_INVALID_PARAMETER (87)
//   0x53 set DCB               parm DCBINFO (11 bytes, or what 0x73 reported)
//   0x63 query bit rate        data EXTBITRATEINFO (15 bytes): current, 9600, 230400
//   0x68 query receive queue   data RXQUEUE (4 bytes): bytes waiting (FIONREAD), queue size
//   0x73 query DCB             data DCBINFO (11 bytes)
// None blocks. On a real port every setting is applied, and a failure to apply is an error. On a
// pseudo-terminal (which has no line) parity, other data sizes and modem lines are accepted,
// not applied, and reported through the diagnostic sink; so is, on either, a field with no Linux
// equivalent (DSR/DCD handshaking, DSR sensitivity, DTR input handshaking, RTS toggling,
// replacement characters, 1.5 stop bits, the hardware buffering bits).
// Codes: ERROR_INVALID_HANDLE (6); ERROR_INVALID_CATEGORY (117) for another category;
// ERROR_INVALID_FUNCTION (1) for another function or a handle that is not a terminal;
// ERROR_INVALID_PARAMETER (87) for a short or null packet or a value out of range; others mapped.
APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams, ULONG cbParmLenMax,
                   PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen);
