#pragma once

#include "IControl.h"

#include <string>
#include <vector>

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
    // Appends the texts in order as the last items, with one trip to the main thread and one
    // scroll; for a writer that delivers lines in bursts.
    IListBox& addAsLast(const std::vector<std::string>& texts);
    IListBox& removeAll();
    unsigned long count() const;
    std::string itemText(unsigned long index) const;
};
