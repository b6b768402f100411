#pragma once

#include "KodakSim.h"

namespace camsim {

// Kodak DC120: a card and internal memory, each with its own directory; no thumbnails and no
// deletion; packets carry data and checksum only.
class Dc120Sim : public KodakSim {
public:
    using KodakSim::KodakSim;
    std::string displayName() const override { return "Kodak DC120"; }

    Bytes informationReply() const;

protected:
    void handle(const Command& command) override;

private:
    const Picture* pictureAt(const std::string& path) const override;
};

} // namespace camsim
