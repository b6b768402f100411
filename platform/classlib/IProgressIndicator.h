#pragma once

#include "IControl.h"

// A horizontal progress indicator: a shaft, an arm and two scales of ticks. The selected scale
// is the one the arm moves on; a tick number past the scale's last tick puts the arm on the
// last tick.
class IProgressIndicator : public IControl {
public:
    enum Scale { scale1, scale2 };
    static constexpr Style snapToTickMark{0x0001};
    static constexpr Style ribbonStrip{0x0002};
    static Style defaultStyle() { return visible; }

    // Ticks per scale; a spacing of 0 leaves the spacing to the control.
    IProgressIndicator(unsigned long id, IWindow* parent, IWindow* owner,
                       const IRectangle& initial = IRectangle(), unsigned long scale1Ticks = 2,
                       unsigned long scale1Spacing = 0, unsigned long scale2Ticks = 0,
                       unsigned long scale2Spacing = 0, const Style& style = defaultStyle());
    ~IProgressIndicator() override;

    IProgressIndicator& selectScale(Scale scale);
    Scale selectedScale() const;
    IProgressIndicator& setStyleFlag(const Style& flag, bool on = true);
    IProgressIndicator& setShaftBreadth(unsigned long pixels);
    unsigned long shaftBreadth() const;
    // Every tick of the selected scale, or one tick of it.
    IProgressIndicator& setTickLength(unsigned long length);
    IProgressIndicator& setTickLength(unsigned long tickNumber, unsigned long length);
    unsigned long tickLength(unsigned long tickNumber) const;
    unsigned long numberOfTicks(Scale scale) const;

    IProgressIndicator& moveArmToTick(unsigned long tickNumber);
    unsigned long armTickOffset() const;
};
