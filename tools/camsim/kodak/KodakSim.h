#pragma once

#include "../Bytes.h"
#include "../CameraModel.h"
#include "../Faults.h"
#include "../ImageStore.h"

#include <array>
#include <optional>
#include <string>

namespace camsim {

// The Kodak family's camera side: 8-byte commands acknowledged with 0xD1, 60-byte host packets
// answered 0xD2 or 0xE3, data in checksummed packets answered by the host, the completion byte
// and the speed switch. A model adds its commands and replies.
class KodakSim : public CameraModel {
public:
    KodakSim(ImageStore& store, const Faults& faults);
    void serve(Line& line) override;
    unsigned bitsPerByte() const override { return 10; }

protected:
    struct Command {
        std::uint8_t code;
        std::array<std::uint8_t, 6> arg; // argument bytes 1 to 6
        unsigned number() const { return (static_cast<unsigned>(arg[1]) << 8) | arg[2]; }
    };

    // Handles a well-framed command other than the speed switch; a command the model does not
    // know, or cannot carry out, is left unanswered.
    virtual void handle(const Command& command) = 0;
    // DC210 packets lead with a control byte; the others carry data and checksum only.
    virtual bool packetsHaveControlByte() const { return false; }

    // Sends 0xD1 unless the no-acknowledgement fault has struck; false when it has.
    bool acknowledge();
    // Reads the host packet after a command; asks for resends (0xE3) on a bad checksum and as
    // the fault says. Returns the path, not yet answered: `acceptHostPacket` answers 0xD2.
    // nullopt when no packet came, or garbage did, which the camera ignores.
    std::optional<std::string> readPathPacket();
    void acceptHostPacket();
    // The host packet of a command that names a picture: read, and accepted only when the path
    // names one of the model's pictures (`pictureAt`); otherwise left unanswered, as the camera
    // does. Gives the path too, for a command that changes the store.
    const Picture* receivePicturePath(std::string* path = nullptr);
    // The picture a camera path names; none for a model that names pictures by number.
    virtual const Picture* pictureAt(const std::string&) const { return nullptr; }
    // Sends `data` in packets of `packetSize` bytes (the last one padded), each answered by the
    // host, then the completion byte. False when the host stopped answering.
    bool sendData(const Bytes& data, size_t packetSize);
    void sendCompletion();

    // Card store directory as the DC120/DC210 list it: 2-byte count, then 20-byte entries.
    static Bytes directoryReply(const std::vector<Picture>& pictures);
    static void putBigEndian16(Bytes& bytes, size_t offset, unsigned value);
    static void putBigEndian32(Bytes& bytes, size_t offset, std::uint32_t value);
    static void putLittleEndian16(Bytes& bytes, size_t offset, unsigned value);
    // Splits a camera path into folder (up to the last backslash, kept) and file name.
    static std::pair<std::string, std::string> splitPath(const std::string& path);
    static bool sameFolder(const std::string& a, const std::string& b);

    ImageStore& store_;
    Faults faults_;
    Line* line_ = nullptr;

private:
    void switchSpeed(const Command& command);
    // The host's answer to a data packet within the camera's time-out; nullopt for none. A
    // persistent camera (the unanswered-resend fault) takes nothing but 0xD2 or 0xE3 for one.
    std::optional<std::uint8_t> awaitAnswer();

    FaultCount unacknowledged_;
    FaultCount spoiledPackets_;
    FaultCount missingCompletions_;
};

} // namespace camsim
