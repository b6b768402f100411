#pragma once

#include "IStaticText.h"

// The small text window in which fly-over help texts appear, near the pointer.
class FlyOverTextControl : public IStaticText {
public:
    FlyOverTextControl(unsigned long id, IWindow* owner);
    ~FlyOverTextControl() override;
};
