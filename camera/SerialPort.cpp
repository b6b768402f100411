// The serial port layer of Camera: set-up, speed, raw reads and writes with their byte dumps,
// one-byte commands and responses. Everything here runs on the camera thread.

#include <cstdio>
#include <cstring>
#include <string>

#include "Camera.h"
#include "ConnectionSettings.h"
#include "ICnrCtl.h"
#include "MainWindowServices.h"

namespace {

// DCBINFO, little-endian: write time-out (2, 1/100 s) at 0, read time-out (2) at 2,
// fbCtlHndShake at 4, fbFlowReplace at 5, fbTimeout at 6, replacement and flow characters 7-10.
constexpr std::size_t dcbWriteTimeout = 0;
constexpr std::size_t dcbReadTimeout = 2;
constexpr std::size_t dcbCtlHndShake = 4;
constexpr std::size_t dcbFlowReplace = 5;
constexpr std::size_t dcbTimeout = 6;

// Both values replace the whole fbTimeout byte. Tested with the mask 0x18 that openPort uses for
// detection, 0xD2 gives 0x10 and counts as extended buffering, while 0x02 gives 0 and does not.
constexpr unsigned char timeoutWithExtendedBuffer = 0xD2;
constexpr unsigned char timeoutPlain = 0x02;

// Stores the low 16 bits, low byte first, whatever the byte order of the machine; 500 (0x01F4)
// becomes F4 01. Higher bits are dropped.
void put16(unsigned char* at, unsigned value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Each byte is widened before the shift, so a top byte of 0x80 or more cannot run into the sign of
// an int. The bytes 00 C2 01 00 give 115200.
std::uint32_t get32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The complete set of speeds that setSpeed passes on to the port; it replaces any other value with
// 9600.
bool offeredSpeed(std::uint32_t speed) {
    switch (speed) {
    case 9600:
    case 19200:
    case 38400:
    case 57600:
    case 115200:
    case 230400:
        return true;
    default:
        return false;
    }
}

// Counts the PlatformNotes objects alive on this thread, because setSpeed creates one while
// openPort still holds its own.
thread_local int platformNotesDepth = 0;

} // namespace

// Only the outermost object installs the sink; a nested one just raises the depth, and the notes
// keep going to the camera of the outermost. The sink holds a bare Camera pointer, so the camera
// must outlive this object.
Camera::PlatformNotes::PlatformNotes(Camera* camera) {
    if (platformNotesDepth++ == 0)
        // The platform's notes carry the log's "..." prefix already.
        DosSetDiagnosticSink(
            [camera](const std::string& text) { camera->log(std::nullopt, text); });
}

// Clears the sink only when the outermost object goes. Otherwise the return from setSpeed would
// silence the platform's notes for the rest of openPort.
Camera::PlatformNotes::~PlatformNotes() {
    if (--platformNotesDepth == 0)
        DosSetDiagnosticSink({});
}

std::string Camera::portName() const {
    const ConnectionSettings& settings = mainWindow->settings();
    if (settings.advancedComPort)
        return settings.advancedComPortName.text();
    return "COM" + std::to_string(settings.comPort);
}

// Opens and configures the port in a fixed order: open, read DCBINFO, write it back changed, line
// control, speed, rate query. Each step needs the handle from the first. The connected flag is set
// only after the last one, so a failure at any step, even in the closing rate query, closes the
// port again and returns false.
bool Camera::openPort(std::uint32_t speed) {
    PlatformNotes notes(this);
    const ConnectionSettings& settings = mainWindow->settings();
    const std::string name = portName();
    log("Opening communication port \"" + name + "\".");

    // Starts non-zero so that a refusal before the first system call is still reported with an
    // error code.
    APIRET rc = 1;
    bool opened = false;
    // Shared exit for every failure. It captures by reference and so logs the rc of the step that
    // has just failed. It closes the handle only if this call opened it: a refused second open
    // must leave the working connection's handle alone.
    auto fail = [&]() {
        if (opened) {
            DosClose(portHandle);
            portHandle = noPortHandle;
        }
        log("Error setting up the serial port " + name + ".",
            "...ERROR: rc==" + std::to_string(rc));
        return false;
    };

    if (connected) {
        log(std::nullopt, std::string("...ERROR: already connected!"));
        return fail();
    }
    // Reset only after the connected test, so that a refused call does not disturb the state of a
    // live connection.
    purgeRequests = false;
    portSpeed = 0;
    log(std::nullopt, "...camera connection object type: " + typeName());

    ULONG action = 0;
    rc = DosOpen(name.c_str(), &portHandle, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                 OPEN_FLAGS_FAIL_ON_ERROR | OPEN_FLAGS_SEQUENTIAL | OPEN_SHARE_DENYREADWRITE |
                     OPEN_ACCESS_READWRITE,
                 nullptr);
    if (rc != 0) {
        portHandle = noPortHandle;
        return fail();
    }
    opened = true;

    log(std::nullopt, std::string("...getting DCBINFO..."));
    unsigned char dcb[12] = {};
    ULONG dcbLength = sizeof dcb;
    rc = DosDevIOCtl(portHandle, IOCTL_ASYNC, ASYNC_GETDCBINFO, nullptr, 0, nullptr, dcb,
                     sizeof dcb, &dcbLength);
    if (rc != 0)
        return fail();
    // Keeps the length within the 12-byte buffer, since the same length is used to send the block
    // back.
    if (dcbLength > sizeof dcb)
        dcbLength = sizeof dcb;
    log(std::nullopt, "...-> fbCtlHndShake == 0b" + binary8(dcb[dcbCtlHndShake]));
    log(std::nullopt, "...-> fbFlowReplace == 0b" + binary8(dcb[dcbFlowReplace]));
    log(std::nullopt, "...-> fbTimeout == 0b" + binary8(dcb[dcbTimeout]));

    // Built from zero, so nothing of the port's previous handshake byte survives. DTR mode 1 with
    // CTS and DSR enabled gives 0x01 | 0x08 | 0x10 = 0x19. An illegal DTR mode is logged and
    // treated as mode 1.
    unsigned char handshake = 0;
    switch (settings.controlModeDTR) {
    case 0:
        break;
    case 1:
        handshake |= 0x01;
        break;
    case 2:
        handshake |= 0x02;
        break;
    default:
        log(std::nullopt,
            std::string("WARNING: illegal value in ConnectionSettings.controlModeDTR"));
        handshake |= 0x01;
        break;
    }
    if (settings.enableCTS)
        handshake |= 0x08;
    if (settings.enableDSR)
        handshake |= 0x10;
    if (settings.enableDCD)
        handshake |= 0x20;
    if (settings.inputDSR)
        handshake |= 0x40;

    // Starts with bit 0x20 set whatever the settings say. With both flow control directions on and
    // RTS mode 2 the result is 0x20 | 0x01 | 0x02 | 0x80 = 0xA3. An illegal RTS mode counts as
    // mode 1.
    unsigned char flow = 0x20;
    if (settings.transmitFlowControl)
        flow |= 0x01;
    if (settings.receiveFlowControl)
        flow |= 0x02;
    switch (settings.controlModeRTS) {
    case 0:
        break;
    case 1:
        flow |= 0x40;
        break;
    case 2:
        flow |= 0x80;
        break;
    case 3:
        flow |= 0xC0;
        break;
    default:
        log(std::nullopt,
            std::string("WARNING: illegal value in ConnectionSettings.controlModeRTS"));
        flow |= 0x40;
        break;
    }

    // Has to be read before fbTimeout is overwritten below, because auto-detect follows what the
    // driver reported. Either of the two mask bits is enough.
    const bool detected = (dcb[dcbTimeout] & 0x18) != 0;
    log(std::nullopt, std::string(detected ? "...extended buffering detected..."
                                           : "...no extended buffering detected..."));
    bool extended = false;
    switch (settings.extendedBuffer) {
    case 0:
        log(std::nullopt, std::string("...extended buffering is on auto-detect..."));
        extended = detected;
        break;
    case 1:
        log(std::nullopt, std::string("...extended buffering is forced enabled..."));
        extended = true;
        break;
    case 2:
        log(std::nullopt, std::string("...extended buffering is forced disabled..."));
        break;
    // An illegal value leaves extended false, the same outcome as forced disabled.
    default:
        log(std::nullopt, std::string("WARNING: illegal value specified for extended buffering"));
        break;
    }
    log(std::nullopt, std::string(extended ? "...enabling extended buffering..."
                                           : "...disabling extended buffering..."));

    log(std::nullopt,
        "...enable read/write timeout at " + std::to_string(settings.timeout) + " seconds...");
    // The settings hold seconds and the driver counts hundredths: 5 seconds become 500. The 16-bit
    // fields have room for at most 655 seconds. Both directions get the same limit, and the
    // replacement and flow characters in bytes 7-10 go back as they were read.
    const unsigned hundredths = static_cast<unsigned>(settings.timeout) * 100;
    put16(dcb + dcbWriteTimeout, hundredths);
    put16(dcb + dcbReadTimeout, hundredths);
    dcb[dcbCtlHndShake] = handshake;
    dcb[dcbFlowReplace] = flow;
    dcb[dcbTimeout] = extended ? timeoutWithExtendedBuffer : timeoutPlain;

    log(std::nullopt, std::string("...setting new DCBINFO values..."));
    ULONG parmLength = dcbLength;
    rc = DosDevIOCtl(portHandle, IOCTL_ASYNC, ASYNC_SETDCBINFO, dcb, dcbLength, &parmLength,
                     nullptr, 0, nullptr);
    if (rc != 0)
        return fail();

    log(std::nullopt, std::string("...setting serial line control to 8/none/1..."));
    // Data bits, parity and stop bits, in that order; a 0 in the last place means one stop bit.
    unsigned char line[3] = {8, 0, 0};
    parmLength = sizeof line;
    rc = DosDevIOCtl(portHandle, IOCTL_ASYNC, ASYNC_SETLINECTRL, line, sizeof line, &parmLength,
                     nullptr, 0, nullptr);
    if (rc != 0)
        return fail();

    // The qualified name runs this class's setSpeed even when a derived camera overrides it. It
    // returns only a bool, and rc still holds 0 from the step before, so rc is set to 1 for the
    // error text.
    if (!Camera::setSpeed(speed)) {
        rc = 1;
        return fail();
    }

    log(std::nullopt, "...time between commands is " +
                          std::to_string(settings.pauseBetweenCommands) + " seconds");
    log(std::nullopt, std::string("...getting port information:"));
    // Three entries of five bytes, each a 32-bit rate followed by a fraction byte: the current
    // rate at 0, the minimum at 5 and the maximum at 10. Only the first and the last are logged.
    unsigned char rates[15] = {};
    ULONG ratesLength = sizeof rates;
    rc = DosDevIOCtl(portHandle, IOCTL_ASYNC, ASYNC_EXTGETBAUDRATE, nullptr, 0, nullptr, rates,
                     sizeof rates, &ratesLength);
    if (rc != 0)
        return fail();
    log(std::nullopt,
        "...current rate setting for this COM port == " + std::to_string(get32(rates)));
    log(std::nullopt,
        "...maximum rate supported by this COM port == " + std::to_string(get32(rates + 10)));
    log(std::nullopt, std::string("serial port opened for connection"));
    connected = true;
    return true;
}

// A speed that is not offered is no failure: the port is set to 9600 and the result can still be
// true. Callers that need the real speed must read portSpeed, which changes only after the driver
// has accepted the rate.
bool Camera::setSpeed(std::uint32_t speed) {
    PlatformNotes notes(this);
    if (!offeredSpeed(speed)) {
        log(std::nullopt, "...ignoring invalid baud rate of " + std::to_string(speed));
        speed = 9600;
    }
    log(std::nullopt, "...setting serial port speed to " + std::to_string(speed));
    // The rate in four bytes, low byte first, and a fraction byte of 0.
    unsigned char rate[5] = {static_cast<unsigned char>(speed & 0xFF),
                             static_cast<unsigned char>((speed >> 8) & 0xFF),
                             static_cast<unsigned char>((speed >> 16) & 0xFF),
                             static_cast<unsigned char>((speed >> 24) & 0xFF), 0};
    ULONG parmLength = sizeof rate;
    APIRET rc = DosDevIOCtl(portHandle, IOCTL_ASYNC, ASYNC_EXTSETBAUDRATE, rate, sizeof rate,
                            &parmLength, nullptr, 0, nullptr);
    if (rc != 0) {
        log(std::nullopt,
            "...ERROR: DosDevIOCtl(ASYNC_EXTSETBAUDRATE) returned rc==" + std::to_string(rc));
        return false;
    }
    portSpeed = speed;
    log(std::nullopt, std::string("...port baud rate has been set"));
    return true;
}

// Empties the image container as well as closing the port, and does both even when not connected;
// in that case rc keeps its initial 1 and the result is false. The handle and the flags are reset
// even if DosClose fails, so a later openPort is not refused.
bool Camera::closePort() {
    log(std::string("Closing communication port."));
    ICnrCtl& container = mainWindow->container();
    container.disable();
    // Must come before DosClose, because it reads through the port handle.
    purgeInput();
    APIRET rc = 1;
    if (connected) {
        rc = DosClose(portHandle);
    } else {
        log(std::nullopt, std::string("...ERROR: not connected!"));
    }
    portHandle = noPortHandle;
    bool result = true;
    if (rc != 0) {
        log(std::string("Error closing serial port"), "...ERROR: rc==" + std::to_string(rc));
        result = false;
    }
    purgeRequests = false;
    connected = false;
    // Redrawing is held back while the records go, then done once for the empty container.
    container.setRefresh(false);
    container.deleteAllObjects();
    container.setRefresh(true);
    container.refresh(false);
    container.enable(true);
    return result;
}

// An absent result means the query failed, which callers can tell apart from a count of 0.
std::optional<unsigned> Camera::inputWaiting() {
    // RXQUEUE: characters waiting (2) at 0, queue size (2) at 2.
    unsigned char queue[4] = {};
    ULONG queueLength = sizeof queue;
    APIRET rc = DosDevIOCtl(portHandle, IOCTL_ASYNC, ASYNC_GETINQUECOUNT, nullptr, 0, nullptr,
                            queue, sizeof queue, &queueLength);
    if (rc != 0)
        return std::nullopt;
    return static_cast<unsigned>(queue[0] | queue[1] << 8);
}

// Best effort, with a result of true on every path. It drops the bytes counted at the start; what
// arrives later stays in the queue.
bool Camera::purgeInput() {
    const std::optional<unsigned> count = inputWaiting();
    if (!count) {
        log(std::nullopt,
            std::string("...ERROR: could not get the number of characters in the input queue"));
        return true;
    }
    const unsigned waiting = *count;
    if (waiting == 0) {
        log(std::nullopt, std::string("no characters to purge from the input queue"));
        return true;
    }
    log(std::nullopt, "purging " + std::to_string(waiting) + " characters in the input queue:");
    // Reading through readBytes puts the dropped bytes into the debug log. The first failed read
    // ends the loop, so that missing bytes do not each cost a read time-out.
    for (unsigned i = 0; i < waiting; ++i) {
        unsigned char byte = 0;
        if (!readBytes(&byte, 1))
            break;
    }
    return true;
}

// Succeeds only if DosWrite took all the bytes; a partial write is logged, not continued. The dump
// is built only while the debug window is open, at five characters a byte (" 0x4A").
bool Camera::writeBytes(const unsigned char* buffer, std::uint32_t count) {
    if (mainWindow->debugWindowOpen()) {
        log(std::nullopt, "...writing " + std::to_string(count) + " bytes");
        std::string dump = "<<";
        dump.reserve(2 + 5 * static_cast<std::size_t>(count));
        for (std::uint32_t i = 0; i < count; ++i)
            dump += " 0x" + hex2(buffer[i]);
        log(std::nullopt, dump);
    }
    ULONG written = 0;
    APIRET rc = DosWrite(portHandle, buffer, count, &written);
    if (rc != 0) {
        log(std::nullopt, "...WARNING: DosWrite() returned rc==" + std::to_string(rc));
        written = 0;
    }
    if (written == count) {
        // Has the buffered output written out before the caller goes on to wait for the camera's
        // answer.
        DosResetBuffer(portHandle);
        return true;
    }
    log(std::nullopt, "...ERROR: only " + std::to_string(written) + " of " + std::to_string(count) +
                          "-byte packet were written");
    return false;
}

// Makes a single DosRead. A time-out shows as a short count, not necessarily as an error code, so
// the count decides the result. After a short read the bytes that did come are still in the
// buffer, but the caller learns only that the read failed.
bool Camera::readBytes(unsigned char* buffer, std::uint32_t count) {
    if (mainWindow->debugWindowOpen())
        log(std::nullopt, "...reading " + std::to_string(count) + " bytes");
    ULONG received = 0;
    APIRET rc = DosRead(portHandle, buffer, count, &received);
    if (rc != 0) {
        log(std::nullopt, "...WARNING: DosRead() returned rc==" + std::to_string(rc));
        received = 0;
    }
    // Never trust a count beyond what was asked for.
    if (received > count)
        received = count;
    if (mainWindow->debugWindowOpen()) {
        std::string dump = ">>";
        dump.reserve(2 + 5 * static_cast<std::size_t>(received));
        for (ULONG i = 0; i < received; ++i)
            dump += " 0x" + hex2(buffer[i]);
        log(std::nullopt, dump);
    }
    if (received == count)
        return true;
    log(std::nullopt, "...WARNING: only " + std::to_string(received) + " of a " +
                          std::to_string(count) + "-byte packet were read");
    // Reached only when more than one byte was asked for, since a complete one-byte read has
    // already returned.
    if (received == 1)
        log(std::nullopt, "...byte read was 0x" + hex2(buffer[0]));
    return false;
}

bool Camera::sendCommandByte(unsigned char byte) {
    log(std::nullopt, "send a 1-byte command (0x" + hex2(byte) + ") to the camera...");
    return writeBytes(&byte, 1);
}

bool Camera::sendResponse(unsigned char byte) {
    log(std::nullopt, "send a 0x" + hex2(byte) + " response to the camera...");
    return writeBytes(&byte, 1);
}

// Reads exactly one byte. received may be null; otherwise it is 0 when nothing arrived and holds
// the actual byte when the camera answered something else, so a caller can tell most wrong answers
// from silence.
bool Camera::waitForResponse(unsigned char expected, unsigned char* received) {
    if (received)
        *received = 0;
    log(std::nullopt, "wait for a 0x" + hex2(expected) + " response from the camera...");
    unsigned char byte = 0;
    if (!readBytes(&byte, 1))
        return false;
    if (received)
        *received = byte;
    if (byte == expected)
        return true;
    log(std::nullopt, "...ERROR: camera replied with 0x" + hex2(byte));
    return false;
}
