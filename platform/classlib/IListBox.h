#pragma once

#include "IControl.h"

#include <string>

// A list box of text items.
class IListBox : public IControl {
public:
    static constexpr Style horizontalScroll{0x0001};
    static constexpr Style multipleSelect{0x0002};
    static Style defaultStyle() { return visible | tabStop | horizontalScroll; }

    IListBox(unsigned long id, IWindow* parent, IWindow* owner,
             const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());
    ~IListBox() override;

    // Appends the text as the last item; returns its index.
    unsigned long addAsLast(const std::string& text);
    IListBox& removeAll();
    unsigned long count() const;
    std::string itemText(unsigned long index) const;
};
