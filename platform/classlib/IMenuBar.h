#pragma once

#include "IMenu.h"

class IFrameWindow;

// A frame's menu bar, built from the menu table registered under the frame's id (or the given
// id). Its commands go to the frame.
class IMenuBar : public IMenu {
public:
    static Style defaultStyle() { return visible; }

    explicit IMenuBar(IFrameWindow* frame, const Style& style = defaultStyle());
    IMenuBar(unsigned long menuResourceId, IFrameWindow* frame,
             const Style& style = defaultStyle());
    ~IMenuBar() override;
};
