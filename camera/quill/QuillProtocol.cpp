// The Quill family's packet and register protocol: register writes and reads, actions, data
// reads, the link speed, and the wake-up and rest around every request.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "ConnectionSettings.h"
#include "Dos.h"
#include "MainWindowServices.h"
#include "QuillCamera.h"

namespace {

constexpr unsigned char packetStart = 0x1B;
constexpr unsigned char commandKind = 0x43;
// This kind byte differs from commandKind only in the packet's second byte. The payload and its
// sum are built the same way for both.
constexpr unsigned char speedKindByte = 0x53;
constexpr unsigned char writeRegisterOperation = 0x00;
constexpr unsigned char readRegisterOperation = 0x01;
constexpr unsigned char actionOperation = 0x02;
constexpr unsigned char readDataOperation = 0x04;

constexpr unsigned char wakeUpByte = 0x00;
constexpr unsigned char powerUpSignature = 0x15;
constexpr unsigned char acknowledged = 0x06;
constexpr unsigned char actionDone = 0x05;
constexpr unsigned char checksumRefused = 0x11;

// This register takes one of the codes in speedCodes, not a bit rate. The write for 57600 carries
// the value 4.
constexpr unsigned char speedRegister = 17;
constexpr ULONG speedSwitchPauseMs = 200;

// The third byte is the length of the value that follows, 4. readRegister compares all four bytes,
// so any other answer is refused before a value is read.
const unsigned char registerReplyHeader[4] = {0x03, 0x00, 0x04, 0x00};

// Sums bytes modulo 65536, and gives 0 for an empty range. It serves both directions: packet()
// appends the result, and the reading methods compare it with what the camera sent.
std::uint16_t sum16(const unsigned char* bytes, std::size_t count) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

// The low byte comes first, so 0x34 0x12 gives 0x1234. The shift binds tighter than the OR, which
// is why no parentheses are needed.
std::uint16_t little16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// Frames a payload: start byte, kind, length, payload, sum; all little-endian.
std::vector<unsigned char> packet(unsigned char kind,
                                  std::initializer_list<unsigned char> payload) {
    // Reading register 17 has the payload 01 11. Its length is 2 and its sum 0x12, so the whole
    // packet is 1B 43 02 00 01 11 12 00.
    std::vector<unsigned char> bytes{packetStart, kind,
                                     static_cast<unsigned char>(payload.size() & 0xFF),
                                     static_cast<unsigned char>(payload.size() >> 8)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    // The sum covers the payload alone. Start byte, kind and length stay out of it.
    const std::uint16_t sum = sum16(payload.begin(), payload.size());
    bytes.push_back(static_cast<unsigned char>(sum & 0xFF));
    bytes.push_back(static_cast<unsigned char>(sum >> 8));
    return bytes;
}

// Ties a speed the caller asks for to the code written to the camera and to the speed the port
// must then take. The last two must describe the same rate, or the two ends lose each other after
// the switch.
struct SpeedCode {
    std::uint32_t requested;
    std::uint32_t code;
    std::uint32_t portSpeed;
};
// A request for 0 and one for 19200 both end at 19200 but send different codes, 0 and 2. That is
// why the table needs a separate entry for 0.
constexpr SpeedCode speedCodes[] = {
    {0, 0, 19200}, {19200, 2, 19200}, {38400, 3, 38400}, {57600, 4, 57600}, {115200, 5, 115200},
};
// Anything else, 9600 and 230400 included: the family has nothing faster than 115200.
constexpr SpeedCode otherSpeed = {0, 1, 9600};

SpeedCode speedCode(std::uint32_t speed) {
    for (const SpeedCode& entry : speedCodes)
        if (entry.requested == speed)
            return entry;
    return otherSpeed;
}

enum class WakeUp { answered, noSignature, neverSilent, writeFailed };

// One wake-up byte at the port's speed, and the camera's answer up to its silence.
WakeUp wakeUp(QuillCamera& camera) {
    camera.purgeInput();
    if (!camera.sendCommandByte(wakeUpByte))
        return WakeUp::writeFailed;
    // The camera answers with bursts of its own; it is ready once it falls silent.
    bool found = false;
    for (int i = 0; i < QuillCamera::maxWakeUpAnswerBytes; ++i) {
        unsigned char byte = 0;
        if (!camera.readBytes(&byte, 1)) {
            if (!found)
                camera.log(std::nullopt,
                           std::string("...ERROR: power up signature byte not found"));
            return found ? WakeUp::answered : WakeUp::noSignature;
        }
        if (byte == powerUpSignature) {
            camera.log(std::nullopt, std::string("found power up signature byte"));
            found = true;
        }
    }
    camera.log(std::nullopt, "...ERROR: camera sent " +
                                 std::to_string(QuillCamera::maxWakeUpAnswerBytes) +
                                 " bytes after the wake-up byte without falling silent");
    return WakeUp::neverSilent;
}

} // namespace

// Sends the value as four bytes, lowest first. setRegister(17, 4, true) has the payload 00 11 04
// 00 00 00 with the sum 0x15, framed with kind 0x53.
bool QuillCamera::setRegister(unsigned char registerNumber, std::uint32_t value, bool speedKind,
                              unsigned char* answer) {
    const std::vector<unsigned char> bytes =
        packet(speedKind ? speedKindByte : commandKind,
               {writeRegisterOperation, registerNumber, static_cast<unsigned char>(value & 0xFF),
                static_cast<unsigned char>((value >> 8) & 0xFF),
                static_cast<unsigned char>((value >> 16) & 0xFF),
                static_cast<unsigned char>((value >> 24) & 0xFF)});
    // Cleared before anything is sent, so that a failed write also leaves 0 and not a byte from an
    // earlier call.
    if (answer)
        *answer = 0;
    if (!writeBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())))
        return false;
    return waitForResponse(acknowledged, answer);
}

// Sends the request, then takes the reply in three reads: header, value, sum. A short read or a
// mismatch in any of them returns false with value still 0.
bool QuillCamera::readRegister(unsigned char registerNumber, std::uint32_t& value) {
    value = 0;
    log(std::nullopt, "sending command to read word from register 0x" + hex2(registerNumber));
    const std::vector<unsigned char> bytes =
        packet(commandKind, {readRegisterOperation, registerNumber});
    if (!writeBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())))
        return false;

    unsigned char header[4];
    if (!readBytes(header, sizeof header))
        return false;
    if (std::memcmp(header, registerReplyHeader, sizeof header) != 0) {
        log(std::nullopt, "ERROR; buffer == 0x" + hex2(header[0]) + ", 0x" + hex2(header[1]) +
                              ", 0x" + hex2(header[2]) + ", 0x" + hex2(header[3]));
        return false;
    }
    unsigned char word[4];
    if (!readBytes(word, sizeof word))
        return false;
    // Each byte is widened to 32 unsigned bits before the shift. As a plain int, a top byte of
    // 0x80 or more would run into the sign bit. The bytes 00 02 00 00 give 512.
    const std::uint32_t received =
        static_cast<std::uint32_t>(word[0]) | static_cast<std::uint32_t>(word[1]) << 8 |
        static_cast<std::uint32_t>(word[2]) << 16 | static_cast<std::uint32_t>(word[3]) << 24;
    log(std::nullopt, "...word: " + std::to_string(received));
    unsigned char checksum[2];
    if (!readBytes(checksum, sizeof checksum))
        return false;
    // The sum is taken over the four value bytes, not the header. The word was logged before this
    // test, so a value in the log may still have been refused.
    if (sum16(word, sizeof word) != little16(checksum)) {
        log(std::nullopt, std::string("ERROR; checksum does not match!"));
        return false;
    }
    // Only a whole reply with the right sum gives the caller a value.
    value = received;
    // If this acknowledgement cannot be sent, the result is false although value already holds the
    // camera's number.
    return sendResponse(acknowledged);
}

// The upper half is dropped without a warning: 0x00012345 is stored as 0x2345. After a refused
// reply the stored value is 0.
bool QuillCamera::readRegister16(unsigned char registerNumber, std::uint16_t& value) {
    std::uint32_t word = 0;
    const bool result = readRegister(registerNumber, word);
    value = static_cast<std::uint16_t>(word & 0xFFFF);
    return result;
}

bool QuillCamera::sendAction(unsigned char action) {
    log(std::nullopt, "sending action #" + std::to_string(action));
    const std::vector<unsigned char> bytes = packet(commandKind, {actionOperation, action, 0x00});
    if (!writeBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())))
        return false;
    // The order matters: 0x06 says the packet was accepted, 0x05 that the action is finished. The
    // second wait starts only after the first succeeded. False therefore does not prove that the
    // camera did nothing, since it may have accepted the action and not reported its end in time.
    return waitForResponse(acknowledged) && waitForResponse(actionDone);
}

namespace {

// Reads off the rest of a packet we will not keep, a bounded amount: the length field has 16
// bits. True when all of it came.
bool readOff(QuillCamera& camera, std::vector<unsigned char>& area, std::uint32_t count) {
    // Takes at most 2048 bytes at a time, so area must hold packetAreaBytes. A count of 5000 is
    // read as 2048, 2048 and 904, each part overwriting the one before.
    while (count != 0) {
        const std::uint32_t part = std::min<std::uint32_t>(count, QuillCamera::packetAreaBytes);
        if (!camera.readBytes(area.data(), part))
            return false;
        count -= part;
    }
    return true;
}

} // namespace

// One request brings a series of packets, each checked and answered before the next is read. The
// loop ends when size bytes are in, or at the first failure. After a failure, buffer may already
// hold the packets accepted until then.
bool QuillCamera::readData(unsigned char dataRegister, unsigned char* buffer, std::uint32_t size) {
    const std::vector<unsigned char> request =
        packet(commandKind, {readDataOperation, dataRegister});
    if (!writeBytes(request.data(), static_cast<std::uint32_t>(request.size())))
        return false;

    // Packets land here first, so buffer receives nothing but data whose sum was right.
    std::vector<unsigned char> area(packetAreaBytes);
    std::uint32_t received = 0;
    int emptyPackets = 0;
    bool ok = true;
    // An empty picture still comes as one empty last packet, which must not be left to answer
    // the power-down's register write; a camera that sends nothing for it is no failure.
    bool emptyAnswerDue = size == 0;
    while (ok && (received < size || emptyAnswerDue)) {
        unsigned char head[2];
        if (emptyAnswerDue) {
            emptyAnswerDue = false;
            // One byte is read to find out whether an empty packet comes at all. Silence leaves
            // the loop with ok still true. Once this byte has arrived, the rest of the packet is
            // required and a gap is a failure.
            if (!readBytes(head, 1))
                break;
            if (!readBytes(head + 1, 1)) {
                ok = false;
                break;
            }
        } else {
            mainWindow->setProgress(received, size);
            log("Transfered " + std::to_string(received) + " of " + std::to_string(size) +
                " bytes.");
            if (!readBytes(head, sizeof head)) {
                ok = false;
                break;
            }
        }
        unsigned char length[2];
        if (!readBytes(length, sizeof length)) {
            ok = false;
            break;
        }
        // received never exceeds size, so size - received cannot wrap below zero. With size 5000
        // and 4096 bytes received, a packet of 1000 is refused because 904 are left. When size is
        // 0, any packet with data is refused.
        const std::uint32_t dataLength = little16(length);
        unsigned char checksum[2];
        // A length beyond the packet area or beyond what is still expected would write past one
        // of the buffers. The packet is read off and refused like a bad one, so that the camera
        // ends the transfer and its bytes are not taken for the next answer.
        if (dataLength > packetAreaBytes || dataLength > size - received) {
            log(std::nullopt, "...ERROR: packet announces " + std::to_string(dataLength) +
                                  " bytes where at most " +
                                  std::to_string(std::min(packetAreaBytes, size - received)) +
                                  " fit");
            // The refusal goes out only when the whole packet, sum included, has been read off. If
            // the camera stops in the middle, nothing is sent.
            if (readOff(*this, area, dataLength) && readBytes(checksum, sizeof checksum))
                sendResponse(checksumRefused);
            ok = false;
            break;
        }
        if (!readBytes(area.data(), dataLength) || !readBytes(checksum, sizeof checksum)) {
            ok = false;
            break;
        }
        const std::uint16_t computed = sum16(area.data(), dataLength);
        const std::uint16_t expected = little16(checksum);
        if (computed != expected) {
            log(std::nullopt, "ERROR: checksum does not match (" + std::to_string(computed) + ", " +
                                  std::to_string(expected) + ")");
            sendResponse(checksumRefused);
            ok = false;
            break;
        }
        // The packet is copied and counted only after its acknowledgement went out. If sending
        // fails, received stays at the last packet that was fully settled.
        ok = sendResponse(acknowledged);
        if (!ok)
            break;
        std::memcpy(buffer + received, area.data(), dataLength);
        received += dataLength;
        // Empty packets would let a confused camera keep us here for ever.
        if (dataLength == 0 && ++emptyPackets >= maxEmptyPackets) {
            log(std::nullopt, "...ERROR: " + std::to_string(emptyPackets) +
                                  " packets in a row carried no data; giving up");
            ok = false;
        } else if (dataLength != 0) {
            // Any data starts the count again, so empty packets scattered through a long read do
            // not add up to the limit.
            emptyPackets = 0;
        }
    }

    // Reached from each way out of the loop, good or bad, so a failed read does not leave the
    // progress display standing.
    mainWindow->setProgress(0, 0);
    log(std::nullopt,
        "...finished reading " + std::to_string(received) + " of " + std::to_string(size));
    return ok;
}

bool QuillCamera::setSpeed(std::uint32_t speed) {
    const SpeedCode code = speedCode(speed);
    log(std::nullopt, "setting camera connection speed to " + std::to_string(code.portSpeed));
    // Until a switch goes through, the camera may have taken it or not.
    speedUnsure = true;
    if (!setRegister(speedRegister, code.code, true))
        return false;
    // The camera's 0x06 came at the old speed; only now does the port follow.
    if (!Camera::setSpeed(code.portSpeed))
        return false;
    speedUnsure = false;
    DosSleep(speedSwitchPauseMs);
    return true;
}

unsigned QuillCamera::timeoutsCovering(unsigned ms) {
    const unsigned timeoutMs =
        std::max(1u, static_cast<unsigned>(mainWindow->settings().timeout)) * 1000;
    return std::max(1u, (ms + timeoutMs - 1) / timeoutMs);
}

bool QuillCamera::powerUp() {
    log(std::string("Connecting to camera."), std::string("sending \"power up\" command"));
    const ConnectionSettings& settings = mainWindow->settings();
    WakeUp answer = wakeUp(*this);
    if (answer != WakeUp::answered && answer != WakeUp::writeFailed && speedUnsure) {
        // The last switch went unanswered (a camera still erasing answers nothing), so the
        // camera may rest or work at the configured speed, and may still be busy: it is woken at
        // each in turn for a while.
        std::vector<std::uint32_t> speeds{portSpeed};
        for (std::uint32_t speed : {restSpeed, speedCode(settings.baudRate).portSpeed})
            if (std::find(speeds.begin(), speeds.end(), speed) == speeds.end())
                speeds.push_back(speed);
        const unsigned attempts = std::max<unsigned>(static_cast<unsigned>(speeds.size()) - 1,
                                                     timeoutsCovering(unsureWakeUpMs));
        for (unsigned attempt = 1; attempt <= attempts; ++attempt) {
            const std::uint32_t speed = speeds[attempt % speeds.size()];
            log(std::nullopt,
                "...the camera's speed is not known; waking it at " + std::to_string(speed));
            if (!Camera::setSpeed(speed))
                break;
            answer = wakeUp(*this);
            if (answer == WakeUp::answered || answer == WakeUp::writeFailed)
                break;
        }
    }
    bool woken = false;
    if (answer == WakeUp::answered) {
        if (settings.alternateStartup) {
            log(std::nullopt, std::string("using alternate camera startup sequence"));
            setSpeed(0);
            purgeInput();
        }
        if (setSpeed(settings.baudRate)) {
            log(std::nullopt, std::string("power up procedure complete"));
            woken = true;
        } else {
            log(std::nullopt,
                std::string("...ERROR: power up procedure failed on BAUD RATE setting"));
        }
    }
    if (!woken)
        log(std::string("Unable to connect to camera."));
    return woken;
}

bool QuillCamera::powerDown() {
    log(std::nullopt, std::string("sending \"power down\" command"));
    // Code 0 returns camera and port to 19200, the speed at which openPort and the next powerUp
    // expect them.
    if (!setSpeed(0))
        return false;
    log(std::nullopt, std::string());
    return true;
}

bool QuillCamera::usesPowerSessions() {
    return true;
}

bool QuillCamera::openPort(std::uint32_t) {
    // A link always starts at the rest speed, whatever the caller asks for.
    return Camera::openPort(restSpeed);
}
