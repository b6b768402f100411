#pragma once

#include "ICanvas.h"

// A canvas that lines its controls up in decks (rows), in the order they were made.
class ISetCanvas : public ICanvas {
public:
    static constexpr Style packTight{0x0001};
    static constexpr Style packExpanded{0x0002};
    static Style defaultStyle() { return visible | clipChildren | packTight; }

    ISetCanvas(unsigned long id, IWindow* parent, IWindow* owner,
               const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());
    ~ISetCanvas() override;

    ISetCanvas& setDeckCount(unsigned long decks);
    ISetCanvas& enableTabStop(bool tabStop = true);
    ISetCanvas& enableGroup(bool group = true);
    ISize minimumSize() const override;
};
