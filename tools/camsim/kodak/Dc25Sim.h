#pragma once

#include "KodakSim.h"

namespace camsim {

// Kodak DC25: even parity (11 bits a byte), pictures addressed by number in two stores, an
// information command per picture, RGB 80 × 60 thumbnails, no deletion.
class Dc25Sim : public KodakSim {
public:
    using KodakSim::KodakSim;
    std::string displayName() const override { return "Kodak DC25"; }
    unsigned bitsPerByte() const override { return 11; }

    Bytes informationReply() const;

protected:
    void handle(const Command& command) override;

private:
    // Picture n (from 1) of a store, or nullptr.
    static const Picture* numbered(const std::vector<Picture>& pictures, unsigned n);
};

} // namespace camsim
