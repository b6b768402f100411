/*
 * Carries out the serial exchanges shared by the Kodak cameras: eight-byte commands, checksummed
 * packets and one-byte answers. An exchange starts with sendCommand; data then comes in through
 * readData, which also takes the closing completion byte, while writePacket sends a path payload.
 * When checksums keep failing, both directions give up through resynchronise, so that late bytes
 * are not mistaken for the next answer. cameraType decides the packet layout, and cardOpen
 * remembers whether a close command is due.
 */
#include "KodakCamera.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ConnectionSettings.h"
#include "MainWindowServices.h"

namespace {

constexpr unsigned char commandEnd = 0x1A;
constexpr unsigned char commandAcknowledged = 0xD1;
constexpr unsigned char packetAccepted = 0xD2;
constexpr unsigned char packetChecksumWrong = 0xE3;
constexpr unsigned char hostPacketStart = 0x80;
constexpr unsigned char dataPacketControl = 0x01;
constexpr unsigned char completion = 0x00;

constexpr unsigned char cameraInfoCommand = 0x7F;
constexpr unsigned char setSpeedCommand = 0x41;
constexpr unsigned char openCardCommand = 0x96;
constexpr unsigned char closeCardCommand = 0x97;

// Checksum for both directions. Callers pass the data bytes alone, without the leading start or
// control byte. For example, 0x12 and 0x34 give 0x26.
unsigned char exclusiveOr(const unsigned char* bytes, std::size_t count) {
    unsigned char sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum ^= bytes[i];
    return sum;
}

// Speed codes of command 0x41: the first four decimal digits, two per byte.
struct SpeedCode {
    std::uint32_t speed;
    unsigned char high;
    unsigned char low;
};
// 115200 starts with the digits 1152, hence 0x11 and 0x52. The 9600 entry must stay first:
// setSpeed falls back on it.
constexpr SpeedCode speedCodes[] = {
    {9600, 0x96, 0x00},  {19200, 0x19, 0x20},  {38400, 0x38, 0x40},
    {57600, 0x57, 0x60}, {115200, 0x11, 0x52}, {230400, 0x23, 0x04},
};

} // namespace

KodakCamera::KodakCamera(MainWindowServices* window) : Camera(window) {}

// info must have room for cameraInfoBytes. The read starts only if the camera acknowledged the
// command.
bool KodakCamera::readCameraInfo(unsigned char* info, std::uint32_t packetSize) {
    log(std::string("Retrieving camera information."));
    return sendCommand(cameraInfoCommand) && readData(info, cameraInfoBytes, packetSize);
}

std::uint16_t KodakCamera::bigEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Each high byte is widened before its shift; as a plain int, a first byte of 0x80 or more would
// not fit when shifted by 24.
std::uint32_t KodakCamera::bigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The caller keeps index below the number of entries in reply. Entries follow the leading count
// bytes, so with a 2-byte count and 20-byte entries, index 3 starts at byte 62.
KodakCamera::DirectoryEntry KodakCamera::directoryEntry(const unsigned char* reply,
                                                        std::uint32_t index) {
    constexpr std::size_t timeOffset = 12;
    constexpr std::size_t dateOffset = 14;
    constexpr std::size_t sizeOffset = 16;
    const unsigned char* entry = reply + directoryCountBytes + directoryEntryBytes * index;
    DirectoryEntry decoded{std::string(entryNameBytes + entryExtensionBytes, ' '),
                           bigEndian16(entry + dateOffset), bigEndian16(entry + timeOffset),
                           bigEndian32(entry + sizeOffset)};
    // A zero byte ends the text early and the rest stays blank. The length is therefore fixed, and
    // callers can split name from extension at entryNameBytes.
    for (std::size_t i = 0; i < decoded.text.size() && entry[i] != 0; ++i)
        decoded.text[i] = static_cast<char>(entry[i]);
    return decoded;
}

KodakCamera::~KodakCamera() = default;

// True means only that the camera accepted the command. Whatever follows, data or a completion
// byte, is still to be read by the caller.
bool KodakCamera::sendCommand(unsigned char code, unsigned char b1, unsigned char b2,
                              unsigned char b3, unsigned char b4, unsigned char b5,
                              unsigned char b6) {
    log(std::nullopt, "sending command 0x" + hex2(code));
    const unsigned char bytes[8] = {code, b1, b2, b3, b4, b5, b6, commandEnd};
    if (!writeBytes(bytes, sizeof bytes))
        return false;
    return waitForResponse(commandAcknowledged);
}

bool KodakCamera::makePathPayload(const std::string& path, unsigned char* payload) {
    if (path.size() > maxPathCharacters)
        return false;
    // Zeroing first pads a short path and leaves bytes 56 and 57 zero, behind the eight 0xFF bytes
    // at 48 to 55. A path that is too long leaves payload untouched.
    std::memset(payload, 0, pathPayloadBytes);
    std::memcpy(payload, path.data(), path.size());
    std::memset(payload + 48, 0xFF, 8);
    return true;
}

bool KodakCamera::writePacket(const unsigned char* payload, std::uint32_t length) {
    log(std::nullopt, "writing " + std::to_string(length) + "-byte packet to camera");
    if (length != pathPayloadBytes) {
        log(std::nullopt, std::string("...ERROR: only 58-byte buffers are acceptable"));
        return false;
    }
    // 60 bytes on the wire: start byte, 58 payload bytes, checksum. It is built once, so each
    // resend is identical.
    unsigned char packet[pathPayloadBytes + 2];
    packet[0] = hostPacketStart;
    std::memcpy(packet + 1, payload, pathPayloadBytes);
    packet[pathPayloadBytes + 1] = exclusiveOr(payload, pathPayloadBytes);
    // A line that corrupts every packet would otherwise keep us resending for ever.
    for (int resends = 0;; ++resends) {
        if (!writeBytes(packet, sizeof packet))
            return false;
        unsigned char answer = 0;
        if (waitForResponse(packetAccepted, &answer))
            return true;
        // Only a checksum complaint leads to a resend. Any other failure, including one that
        // leaves answer at 0, ends the call.
        if (answer != packetChecksumWrong)
            return false;
        // The first transmission is not a resend: a limit of 3 would allow four transmissions.
        if (resends == maxPacketResends) {
            log(std::nullopt, "...ERROR: camera refused the packet " + std::to_string(resends + 1) +
                                  " times; giving up");
            resynchronise();
            return false;
        }
        log(std::nullopt, std::string("...checksum error; resending packet..."));
    }
}

// buffer must hold length bytes. The data arrives in full packets, each answered before the next
// is read; a cameraType not named below has no allowed size and is refused.
bool KodakCamera::readData(unsigned char* buffer, std::uint32_t length, std::uint32_t packetSize) {
    log(std::nullopt, "reading " + std::to_string(length) + " bytes in " +
                          std::to_string(packetSize) + "-byte packets...");
    bool sizeAllowed = false;
    bool controlByte = false;
    if (cameraType == kodakDC210) {
        sizeAllowed =
            packetSize == 18 || packetSize == 258 || packetSize == 514 || packetSize == 1026;
        controlByte = true;
    } else if (cameraType == kodakDC120 || cameraType == kodakDC25) {
        sizeAllowed =
            packetSize == 17 || packetSize == 257 || packetSize == 513 || packetSize == 1025;
    }
    if (!sizeAllowed) {
        log(std::nullopt, std::string("ERROR: illegal packet size specified"));
        return false;
    }

    std::vector<unsigned char> packet(packetSize);
    const std::size_t dataStart = controlByte ? 1 : 0;
    // What remains after the checksum and, on the DC210, the control byte: 258-byte packets there
    // and 257-byte packets on the others both carry 256 data bytes.
    const std::size_t dataSize = packetSize - 1 - dataStart;
    const bool severalPackets = packetSize < length;

    bool result = true;
    std::uint32_t count = 0;
    int failedChecksums = 0;
    while (result && count < length) {
        if (severalPackets) {
            mainWindow->setProgress(count, length);
            log("Transfered " + std::to_string(count) + " of " + std::to_string(length) +
                " bytes.");
        }
        log(std::nullopt, std::string("...reading packet"));
        if (!readBytes(packet.data(), packetSize)) {
            result = false;
            break;
        }
        // An odd control byte is only logged. It lies outside the checksum, which alone decides
        // whether the packet is kept.
        if (controlByte && packet[0] != dataPacketControl)
            log(std::nullopt,
                "...WARNING: packet control byte is 0x" + hex2(packet[0]) + " instead of 0x01");
        const bool good =
            exclusiveOr(packet.data() + dataStart, dataSize) == packet[packetSize - 1];
        if (good) {
            failedChecksums = 0;
            result = sendResponse(packetAccepted);
            if (result) {
                // The last packet is full size on the wire, but only the missing bytes are copied:
                // for a length of 300 with 256 data bytes, the second packet gives 44.
                const std::uint32_t take =
                    std::min<std::uint32_t>(static_cast<std::uint32_t>(dataSize), length - count);
                std::memcpy(buffer + count, packet.data() + dataStart, take);
                count += take;
            }
        } else {
            log(std::string("...packet failed checksum; requesting again..."));
            // Leftovers of the bad packet must go before the repeat is requested, or they would be
            // read as its beginning.
            purgeInput();
            // A broken line can fail every packet; without a bound the camera thread would ask
            // for the same packet for ever.
            if (++failedChecksums > maxChecksumRetries) {
                log(std::nullopt, "...ERROR: packet failed checksum " +
                                      std::to_string(failedChecksums) + " times; giving up");
                resynchronise();
                result = false;
                break;
            }
            result = sendResponse(packetChecksumWrong);
        }
    }

    if (severalPackets) {
        mainWindow->setProgress(0, 0);
        log(std::nullopt,
            "...finished reading " + std::to_string(count) + " of " + std::to_string(length));
    }
    // The completion byte is awaited only after all the data has arrived; after a failure the call
    // ends without it.
    if (result)
        result = waitForResponse(completion);
    return result;
}

// Returns once a whole waiting period leaves no input, or when the queue cannot be queried. Input
// that did arrive is discarded and a new period begins, for at most maxResyncRounds periods.
void KodakCamera::resynchronise() {
    log(std::nullopt, std::string("...resynchronising the line"));
    // The timeout setting is in seconds, so 5 gives at least 5000 ms; resyncQuietMs is the lower
    // bound.
    const ULONG quietMs =
        std::max<ULONG>(resyncQuietMs, static_cast<ULONG>(mainWindow->settings().timeout) * 1000);
    for (int round = 0; round < maxResyncRounds; ++round) {
        DosSleep(quietMs);
        const std::optional<unsigned> waiting = inputWaiting();
        if (!waiting || *waiting == 0)
            return;
        purgeInput();
    }
    log(std::nullopt, std::string("...ERROR: the camera does not fall quiet"));
}

bool KodakCamera::openCard() {
    log(std::nullopt, std::string("opening ATA card"));
    // Bypassing counts as success. With cardOpen false, closeCard later sends nothing either. The
    // DC210 does not follow this setting.
    if (cameraType != kodakDC210 && mainWindow->settings().ignoreMemoryCard) {
        log(std::nullopt, std::string("...ignore flag has been set, bypassing ATA card"));
        cardOpen = false;
        return true;
    }
    // Two answers are due: the acknowledgement, then the completion byte. If either fails,
    // cardOpen keeps its old value.
    if (!sendCommand(openCardCommand) || !waitForResponse(completion))
        return false;
    cardOpen = true;
    return true;
}

bool KodakCamera::closeCard() {
    log(std::nullopt, std::string("closing ATA card"));
    if (!cardOpen) {
        log(std::nullopt, std::string("...ATA card is not opened, bypassing close command"));
        return true;
    }
    if (!sendCommand(closeCardCommand) || !waitForResponse(completion))
        return false;
    // Cleared only after the camera has confirmed, so after a failed close another call sends the
    // command again.
    cardOpen = false;
    return true;
}

bool KodakCamera::setSpeed(std::uint32_t speed) {
    // A speed missing from the table becomes 9600: asking for 14400 sets both sides to 9600.
    SpeedCode code = speedCodes[0];
    for (const SpeedCode& entry : speedCodes)
        if (entry.speed == speed)
            code = entry;
    log("Setting camera connection speed to " + std::to_string(code.speed) + ".");
    // The request has to go out at the old speed, so the port is switched only after the
    // acknowledgement.
    if (!sendCommand(setSpeedCommand, 0, code.high, code.low))
        return false;
    log(std::nullopt, std::string("...camera accepted request for new connection speed"));
    if (!Camera::setSpeed(code.speed))
        return false;
    DosSleep(100);
    // Holds the speed really chosen, which differs from the argument after the fallback.
    portSpeed = code.speed;
    return true;
}
