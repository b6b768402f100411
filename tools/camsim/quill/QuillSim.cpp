#include "QuillSim.h"

#include "../Jpeg.h"
#include "../Line.h"

#include <algorithm>
#include <iterator>

namespace camsim {

namespace {

constexpr std::uint8_t packetStart = 0x1B;
constexpr std::uint8_t kindCommand = 0x43;
constexpr std::uint8_t kindSpeed = 0x53;
constexpr std::uint8_t wakeUp = 0x00;
constexpr std::uint8_t signature = 0x15;
constexpr std::uint8_t acknowledgement = 0x06;
constexpr std::uint8_t actionDone = 0x05;
constexpr std::uint8_t refusal = 0x11;

constexpr std::uint8_t opWrite = 0x00;
constexpr std::uint8_t opRead = 0x01;
constexpr std::uint8_t opAction = 0x02;
constexpr std::uint8_t opData = 0x04;

constexpr std::uint8_t regImage = 4;
constexpr std::uint8_t regCount = 10;
constexpr std::uint8_t regImageSize = 12;
constexpr std::uint8_t regThumbnailSize = 13;
constexpr std::uint8_t regSpeed = 17;
constexpr std::uint8_t dataImage = 14;
constexpr std::uint8_t dataThumbnail = 15;
constexpr std::uint8_t actionDelete = 7;

// No host packet of this family carries more; a longer length is garbage.
constexpr size_t maxPayload = 64;
constexpr int thumbnailQuality = 75;

const char* const quillNames[][2] = {
    {"agfa", "Agfa ePhoto"},          {"epson", "Epson PhotoPC"}, {"olympus", "Olympus"},
    {"sanyo", "Sanyo VPC/DSC"},       {"sierra", "Sierra SD640"}, {"toshiba", "Toshiba PDR-2"},
    {"quill", "Quill family camera"},
};

void putLittleEndian16(Bytes& bytes, unsigned value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

unsigned sum16(Bytes::const_iterator begin, Bytes::const_iterator end) {
    unsigned sum = 0;
    for (auto it = begin; it != end; ++it)
        sum += *it;
    return sum & 0xFFFF;
}

} // namespace

bool isQuillModel(const std::string& model) {
    return std::any_of(std::begin(quillNames), std::end(quillNames),
                       [&](const auto& names) { return model == names[0]; });
}

std::optional<unsigned> QuillSim::speedForCode(std::uint32_t code) {
    static const unsigned speeds[] = {19200, 9600, 19200, 38400, 57600, 115200};
    if (code >= std::size(speeds))
        return std::nullopt;
    return speeds[code];
}

QuillSim::QuillSim(std::string model, ImageStore& store, const Faults& faults)
    : model_(std::move(model)), pictures_(store.memory), faults_(faults),
      unanswered_(FaultCount::after(faults.noAckAfter)),
      spoiledPackets_(FaultCount::every(faults.badChecksumEvery)),
      missingCompletions_(FaultCount::after(faults.noCompletionAfter)) {
    // No card in this family: the card's pictures join internal memory, behind it.
    std::move(store.card.begin(), store.card.end(), std::back_inserter(store.memory));
    store.card.clear();
    if (faults_.emptyPicture && *faults_.emptyPicture <= pictures_.size())
        pictures_[*faults_.emptyPicture - 1].data.clear();
    for (const auto& picture : pictures_)
        thumbnails_.push_back(encodeJpeg(picture.thumbnail80, thumbnailQuality));
}

std::string QuillSim::displayName() const {
    for (const auto& names : quillNames)
        if (model_ == names[0])
            return names[1];
    return model_;
}

void QuillSim::serve(Line& line) {
    line_ = &line;
    line.setSpeed(restSpeed);
    for (;;) {
        std::uint8_t first = *line.readByte(-1);
        if (first == wakeUp) {
            awake_ = true;
            for (unsigned i = 0; i < faults_.signatureCount.value_or(1); ++i)
                line.send(signature);
            continue;
        }
        // Stray bytes (the host's answers to replies, line noise) are not commands.
        if (first != packetStart)
            continue;
        auto packet = readPacket();
        if (!packet) {
            line.discardUntilQuiet(resyncQuietMs);
            continue;
        }
        // A sleeping camera hears only the wake-up byte.
        if (awake_ && answers())
            handle(*packet);
    }
}

// Kind, length and payload after 0x1B; nullopt for a short, oversized or miscounted frame.
std::optional<QuillSim::Packet> QuillSim::readPacket() {
    Bytes head = line_->read(3, frameGapMs, frameGapMs);
    if (head.size() != 3 || (head[0] != kindCommand && head[0] != kindSpeed))
        return std::nullopt;
    size_t n = head[1] | (head[2] << 8);
    if (n == 0 || n > maxPayload)
        return std::nullopt;
    Bytes rest = line_->read(n + 2, frameGapMs, frameGapMs);
    if (rest.size() != n + 2)
        return std::nullopt;
    unsigned checksum = rest[n] | (rest[n + 1] << 8);
    if (sum16(rest.begin(), rest.begin() + static_cast<long>(n)) != checksum)
        return std::nullopt;
    rest.resize(n);
    return Packet{head[0], std::move(rest)};
}

bool QuillSim::answers() {
    return !unanswered_.strikes();
}

// Only the exact payloads of the family are carried out; anything else goes unanswered.
void QuillSim::handle(const Packet& packet) {
    const Bytes& p = packet.payload;
    const bool speedKind = packet.kind == kindSpeed;
    switch (p[0]) {
    case opWrite:
        if (p.size() == 6)
            writeRegister(p[1],
                          static_cast<std::uint32_t>(p[2] | (p[3] << 8) | (p[4] << 16)) |
                              (static_cast<std::uint32_t>(p[5]) << 24),
                          speedKind);
        return;
    case opRead:
        if (p.size() == 2 && !speedKind)
            readRegister(p[1]);
        return;
    case opAction:
        if (p.size() == 3 && p[2] == 0x00 && !speedKind)
            action(p[1]);
        return;
    case opData:
        if (p.size() == 2 && !speedKind)
            readData(p[1]);
        return;
    default:
        return;
    }
}

void QuillSim::writeRegister(std::uint8_t reg, std::uint32_t value, bool speedKind) {
    // The link speed is written with its own kind byte, and nothing else is.
    if (speedKind != (reg == regSpeed))
        return;
    if (reg == regSpeed) {
        auto speed = speedForCode(value);
        if (!speed)
            return;
        // The acknowledgement still goes out at the old speed.
        line_->send(acknowledgement);
        line_->setSpeed(*speed);
        speedCode_ = value;
        return;
    }
    if (reg != regImage)
        return;
    // A camera that answers only now and then: the others it does not hear.
    ++selectionPackets_;
    if (faults_.answerSelectEvery && selectionPackets_ % *faults_.answerSelectEvery != 0)
        return;
    if (value < 1 || value > pictures_.size() ||
        (faults_.refuseSelect && value == *faults_.refuseSelect))
        return;
    currentImage_ = value;
    line_->send(acknowledgement);
}

const Picture* QuillSim::current() const {
    return currentImage_ >= 1 && currentImage_ <= pictures_.size() ? &pictures_[currentImage_ - 1]
                                                                   : nullptr;
}

// Reply: 03 00 04 00, the value (4 bytes), the sum of the value bytes (2 bytes), all
// little-endian.
void QuillSim::readRegister(std::uint8_t reg) {
    std::uint32_t value = 0;
    switch (reg) {
    case regImage:
        value = currentImage_;
        break;
    case regCount:
        value = static_cast<std::uint32_t>(pictures_.size());
        break;
    case regImageSize:
    case regThumbnailSize:
        if (current() == nullptr)
            return;
        value = static_cast<std::uint32_t>(
            reg == regImageSize ? current()->data.size() : thumbnails_[currentImage_ - 1].size());
        break;
    case regSpeed:
        value = speedCode_;
        break;
    default:
        return;
    }
    Bytes reply{0x03, 0x00, 0x04, 0x00};
    putLittleEndian16(reply, value & 0xFFFF);
    putLittleEndian16(reply, value >> 16);
    putLittleEndian16(reply, sum16(reply.begin() + 4, reply.end()));
    line_->send(reply);
}

void QuillSim::action(std::uint8_t number) {
    if (number != actionDelete || current() == nullptr)
        return;
    line_->send(acknowledgement);
    if (faults_.slowDeleteMs)
        line_->pause(static_cast<int>(*faults_.slowDeleteMs));
    // Later pictures move down by one, so the current number names the next one now.
    pictures_.erase(pictures_.begin() + static_cast<long>(currentImage_ - 1));
    thumbnails_.erase(thumbnails_.begin() + static_cast<long>(currentImage_ - 1));
    if (currentImage_ > pictures_.size())
        currentImage_ = 0;
    if (!missingCompletions_.strikes())
        line_->send(actionDone);
}

void QuillSim::readData(std::uint8_t dataRegister) {
    if ((dataRegister != dataImage && dataRegister != dataThumbnail) || current() == nullptr)
        return;
    sendData(dataRegister == dataImage ? current()->data : thumbnails_[currentImage_ - 1]);
}

// Packets of up to 2048 data bytes: two leading bytes, 02 00 while more follow and 03 00 on the
// last, then the length, the data and the 16-bit sum. Each waits for the host's 0x06; 0x11,
// silence or anything else ends the transfer. An empty file is one empty last packet.
void QuillSim::sendData(const Bytes& data) {
    const size_t chunk = faults_.dataPacketSize.value_or(packetData);
    size_t offset = 0;
    do {
        size_t n = std::min(chunk, data.size() - offset);
        bool last = offset + n == data.size();
        Bytes packet{static_cast<std::uint8_t>(last ? 0x03 : 0x02), 0x00};
        putLittleEndian16(packet, static_cast<unsigned>(n));
        auto begin = data.begin() + static_cast<long>(offset);
        packet.insert(packet.end(), begin, begin + static_cast<long>(n));
        unsigned sum = sum16(begin, begin + static_cast<long>(n));
        if (spoiledPackets_.strikes())
            sum = (sum + 1) & 0xFFFF;
        putLittleEndian16(packet, sum);
        line_->send(packet);
        auto answer = line_->readByte(answerTimeoutMs);
        if (answer == acknowledgement)
            continue;
        // A refusal ends it; so does a host that has moved on, whose byte may begin its next
        // packet.
        if (answer && *answer != refusal)
            line_->unread(*answer);
        return;
    } while ((offset += chunk) < data.size());
}

} // namespace camsim
