#pragma once

#include "../Bytes.h"
#include "../CameraModel.h"
#include "../Faults.h"
#include "../ImageStore.h"

#include <optional>
#include <string>
#include <vector>

namespace camsim {

// The camera names that play a Quill family camera: agfa, epson, olympus, sanyo, sierra,
// toshiba, and quill for none in particular.
bool isQuillModel(const std::string& model);

// The Quill family's camera side: a wake-up byte answered by the signature 0x15, framed
// register writes and reads, actions, and data registers served in checksummed packets that the
// host answers one by one. The six cameras differ only in name. The family has no card: every
// picture of the store lies in the camera's memory, numbered from 1 in store order.
class QuillSim : public CameraModel {
public:
    QuillSim(std::string model, ImageStore& store, const Faults& faults);
    std::string displayName() const override;
    unsigned bitsPerByte() const override { return 10; }
    void serve(Line& line) override;

    // The JFIF file served from data register 15 for picture n (from 1).
    const Bytes& thumbnailFile(unsigned n) const { return thumbnails_.at(n - 1); }

    static constexpr unsigned restSpeed = 19200;
    static constexpr size_t packetData = 2048;
    // The port speed for a register-17 code; nullopt for a code the camera does not know.
    static std::optional<unsigned> speedForCode(std::uint32_t code);

private:
    struct Packet {
        std::uint8_t kind;
        Bytes payload;
    };

    std::optional<Packet> readPacket();
    void handle(const Packet& packet);
    void writeRegister(std::uint8_t reg, std::uint32_t value, bool speedKind);
    void readRegister(std::uint8_t reg);
    void action(std::uint8_t number);
    void readData(std::uint8_t dataRegister);
    void sendData(const Bytes& data);
    // Counts the host packets; false once the no-acknowledgement fault has struck.
    bool answers();
    const Picture* current() const;

    std::string model_;
    std::vector<Picture>& pictures_;
    std::vector<Bytes> thumbnails_;
    Faults faults_;
    Line* line_ = nullptr;
    bool awake_ = false;
    std::uint32_t currentImage_ = 0;
    std::uint32_t speedCode_ = 0;
    FaultCount unanswered_;         // host packets
    FaultCount spoiledPackets_;     // data packets
    FaultCount missingCompletions_; // 0x05 after an action
    unsigned selectionPackets_ = 0;
};

} // namespace camsim
