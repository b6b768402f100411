#pragma once

class IWindow;

// The font of a window.
class IFont {
public:
    explicit IFont(const IWindow* window);
    // Height of a character cell: ascent plus descent plus leading.
    unsigned long characterCellHeight() const { return cellHeight_; }
    unsigned long averageCharWidth() const { return averageWidth_; }

private:
    unsigned long cellHeight_ = 0;
    unsigned long averageWidth_ = 0;
};
