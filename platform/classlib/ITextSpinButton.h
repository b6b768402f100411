#pragma once

#include "ITextControl.h"

// A spin button over a list of texts; the read-only kind lets the user spin but not type.
class ITextSpinButton : public ITextControl {
public:
    ITextSpinButton(unsigned long id, IWindow* parent);
    ~ITextSpinButton() override;

    ITextSpinButton& addAsLast(const std::string& text);
    unsigned long count() const;
    ITextSpinButton& spinTo(unsigned long index);
    // The index of the current item.
    unsigned long value() const;
    // The current item's text.
    std::string text() const override;
};
