#pragma once

#include "IControl.h"

#include <string>

// A control that shows a text.
class ITextControl : public IControl {
public:
    virtual ITextControl& setText(const std::string& text);
    virtual std::string text() const;

protected:
    ITextControl() = default;
};
