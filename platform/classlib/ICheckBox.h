#pragma once

#include "IButton.h"

// A check box. Setting its check mark by program notifies nobody; a click (the user's or
// click()) checks or unchecks it first when it is the kind that checks itself, then notifies the
// selection handlers.
class ICheckBox : public IButton {
public:
    ICheckBox(unsigned long id, IWindow* parent);
    ~ICheckBox() override;

    ICheckBox& select(bool checked = true);
    ICheckBox& deselect() { return select(false); }
    bool isSelected() const;
};
