#include "KodakSim.h"

#include "../Line.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace camsim {

namespace {

constexpr std::uint8_t acknowledgement = 0xD1;
constexpr std::uint8_t accepted = 0xD2;
constexpr std::uint8_t resend = 0xE3;
constexpr std::uint8_t completion = 0x00;
constexpr std::uint8_t commandEnd = 0x1A;
constexpr std::uint8_t hostPacketStart = 0x80;
constexpr size_t commandSize = 8;
constexpr size_t hostPacketSize = 60;
constexpr size_t pathSize = 48;

struct SpeedCode {
    std::uint8_t high, low;
    unsigned bitsPerSecond;
};
constexpr SpeedCode speedCodes[] = {{0x96, 0x00, 9600},   {0x19, 0x20, 19200},
                                    {0x38, 0x40, 38400},  {0x57, 0x60, 57600},
                                    {0x11, 0x52, 115200}, {0x23, 0x04, 230400}};

} // namespace

KodakSim::KodakSim(ImageStore& store, const Faults& faults)
    : store_(store), faults_(faults), unacknowledged_(FaultCount::after(faults.noAckAfter)),
      spoiledPackets_(FaultCount::every(faults.badChecksumEvery)),
      missingCompletions_(FaultCount::after(faults.noCompletionAfter)) {}

void KodakSim::serve(Line& line) {
    line_ = &line;
    for (;;) {
        auto first = line.readByte(-1);
        Bytes frame{*first};
        Bytes rest = line.read(commandSize - 1, frameGapMs, frameGapMs);
        frame.insert(frame.end(), rest.begin(), rest.end());
        // A short frame or a wrong end byte means the two sides are out of step, so input is
        // dropped until the line falls quiet instead of being searched for the next command.
        if (frame.size() != commandSize || frame[7] != commandEnd) {
            line.discardUntilQuiet(resyncQuietMs);
            continue;
        }
        Command command{frame[0], {frame[1], frame[2], frame[3], frame[4], frame[5], frame[6]}};
        if (command.code == 0x41)
            switchSpeed(command);
        else
            handle(command);
    }
}

bool KodakSim::acknowledge() {
    if (unacknowledged_.strikes())
        return false;
    line_->send(acknowledgement);
    return true;
}

void KodakSim::switchSpeed(const Command& command) {
    auto code = std::find_if(std::begin(speedCodes), std::end(speedCodes), [&](const SpeedCode& s) {
        return s.high == command.arg[1] && s.low == command.arg[2];
    });
    // An unknown speed pair is dropped before acknowledge(), so it is neither answered nor
    // counted.
    if (code == std::end(speedCodes) || !acknowledge())
        return;
    // The acknowledgement still goes out at the old speed; only then does the camera switch.
    line_->setSpeed(code->bitsPerSecond);
}

std::optional<std::string> KodakSim::readPathPacket() {
    unsigned rejected = 0;
    for (;;) {
        Bytes packet = line_->read(hostPacketSize, answerTimeoutMs, frameGapMs);
        if (packet.size() != hostPacketSize || packet[0] != hostPacketStart) {
            if (!packet.empty())
                line_->discardUntilQuiet(resyncQuietMs);
            return std::nullopt;
        }
        std::uint8_t sum = 0;
        // The sum is the XOR of bytes 1 to 58; the start byte is left out and byte 59 holds the
        // checksum.
        for (size_t i = 1; i < hostPacketSize - 1; ++i)
            sum ^= packet[i];
        // Only packets with a correct sum use up the fault: with 2 rejections set, two good
        // packets are refused and the third passes, however many damaged ones come between.
        if (sum != packet[hostPacketSize - 1] || rejected < faults_.hostPacketRejections) {
            if (sum == packet[hostPacketSize - 1])
                ++rejected;
            line_->send(resend);
            continue;
        }
        const char* path = reinterpret_cast<const char*>(packet.data() + 1);
        // The path may fill its field without a terminator, so strnlen stops at 48 bytes.
        return std::string(path, strnlen(path, pathSize));
    }
}

void KodakSim::acceptHostPacket() {
    line_->send(accepted);
}

const Picture* KodakSim::receivePicturePath(std::string* path) {
    const std::optional<std::string> received = readPathPacket();
    const Picture* picture = received ? pictureAt(*received) : nullptr;
    // A missing packet and an unknown path both end here, before 0xD2 is sent and before *path is
    // written.
    if (picture == nullptr)
        return nullptr;
    if (path != nullptr)
        *path = *received;
    acceptHostPacket();
    return picture;
}

bool KodakSim::sendData(const Bytes& data, size_t packetSize) {
    const bool control = packetsHaveControlByte();
    const size_t dataSize = packetSize - (control ? 2 : 1);
    for (size_t offset = 0; offset < data.size(); offset += dataSize) {
        Bytes packet;
        if (control)
            packet.push_back(faults_.controlByte.value_or(0x01));
        size_t n = std::min(dataSize, data.size() - offset);
        packet.insert(packet.end(), data.begin() + static_cast<long>(offset),
                      data.begin() + static_cast<long>(offset + n));
        packet.resize(packet.size() + (dataSize - n), 0);
        std::uint8_t sum = 0;
        for (size_t i = control ? 1 : 0; i < packet.size(); ++i)
            sum ^= packet[i];
        packet.push_back(spoiledPackets_.strikes() ? static_cast<std::uint8_t>(~sum) : sum);
        for (unsigned unanswered = 0;;) {
            line_->send(packet);
            auto answer = awaitAnswer();
            if (answer == accepted)
                break;
            if (answer == resend) {
                if (!faults_.badResends)
                    packet.back() = sum;
                continue;
            }
            // A host that has moved on: this transfer is over, and a byte that may begin the
            // host's next command is kept for it.
            if (answer) {
                line_->unread(*answer);
                return false;
            }
            // Silence: a persistent camera tries the same packet again before it gives up.
            if (unanswered++ == faults_.unansweredResends.value_or(0))
                return false;
        }
    }
    sendCompletion();
    return true;
}

std::optional<std::uint8_t> KodakSim::awaitAnswer() {
    if (!faults_.unansweredResends)
        return line_->readByte(answerTimeoutMs);
    // The camera's time-out runs from its packet; what the host sends meanwhile that is no
    // answer is lost on it.
    const auto deadline = Line::Clock::now() + std::chrono::milliseconds(answerTimeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Line::Clock::now());
        auto answer = line_->readByte(static_cast<int>(std::max<long long>(left.count(), 0)));
        if (!answer || *answer == accepted || *answer == resend)
            return answer;
    }
}

void KodakSim::sendCompletion() {
    if (missingCompletions_.strikes())
        return;
    line_->send(completion);
}

void KodakSim::putBigEndian16(Bytes& bytes, size_t offset, unsigned value) {
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value);
}

void KodakSim::putBigEndian32(Bytes& bytes, size_t offset, std::uint32_t value) {
    putBigEndian16(bytes, offset, value >> 16);
    putBigEndian16(bytes, offset + 2, value & 0xFFFF);
}

void KodakSim::putLittleEndian16(Bytes& bytes, size_t offset, unsigned value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Entry layout: name (8, blank-filled) at 0, extension (3) at 8, attribute byte at 11, FAT time
// at 12 and FAT date at 14 (big-endian), size at 16 (big-endian, 4 bytes).
Bytes KodakSim::directoryReply(const std::vector<Picture>& pictures) {
    Bytes reply(2 + 20 * pictures.size(), 0);
    putBigEndian16(reply, 0, static_cast<unsigned>(pictures.size()));
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        size_t at = 2 + 20 * i;
        // Works on a copy, because resize pads a short name with blanks and cuts a long one to 8
        // characters.
        std::string name = p.baseName;
        name.resize(8, ' ');
        std::string extension = p.extension;
        extension.resize(3, ' ');
        std::memcpy(&reply[at], name.data(), 8);
        std::memcpy(&reply[at + 8], extension.data(), 3);
        reply[at + 11] = 0x20; // archive
        putBigEndian16(reply, at + 12, p.fatTime);
        putBigEndian16(reply, at + 14, p.fatDate);
        putBigEndian32(reply, at + 16, static_cast<std::uint32_t>(p.data.size()));
    }
    return reply;
}

std::pair<std::string, std::string> KodakSim::splitPath(const std::string& path) {
    auto slash = path.rfind('\\');
    // "\MEMORY\A.JPG" splits into "\MEMORY\" and "A.JPG"; with no backslash the folder is empty.
    if (slash == std::string::npos)
        return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool KodakSim::sameFolder(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // toupper is undefined for negative values other than EOF, hence the cast where
               // char is signed.
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace camsim
