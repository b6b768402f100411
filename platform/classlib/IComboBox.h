#pragma once

#include "ITextControl.h"

// A combo box; here the drop-down list kind, which offers only its items. Choosing an item,
// by the user or with select(), notifies the selection handlers.
class IComboBox : public ITextControl {
public:
    // Wraps the control with this id on a page loaded from a dialog template.
    IComboBox(unsigned long id, IWindow* parent);
    ~IComboBox() override;

    unsigned long addAsLast(const std::string& text);
    unsigned long count() const;
    std::string itemText(unsigned long index) const;
    IComboBox& select(unsigned long index);
    // The index of the selected item; notFound when none is.
    unsigned long selection() const;
    static constexpr unsigned long notFound = ~0ul;
    // The selected item's text.
    std::string text() const override;
};
