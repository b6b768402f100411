#pragma once

#include "KodakSim.h"

namespace camsim {

// Kodak DC210: the memory card only, pictures addressed by path, 4-bit grayscale and RGB
// 96 × 72 thumbnails, deletion; packets lead with a control byte.
class Dc210Sim : public KodakSim {
public:
    using KodakSim::KodakSim;
    std::string displayName() const override { return "Kodak DC210"; }

    // The 256 bytes that answer 0x7F.
    Bytes informationReply() const;

protected:
    void handle(const Command& command) override;
    bool packetsHaveControlByte() const override { return true; }

private:
    const Picture* pictureAt(const std::string& path) const override;
};

} // namespace camsim
