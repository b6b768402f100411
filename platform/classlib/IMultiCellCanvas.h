#pragma once

#include "ICanvas.h"

// A canvas laid out as a grid of cells, rows and columns numbered from 1. A row height or
// column width of 0 means "as much as the windows in it need"; an expandable row or column
// shares out the space beyond the minimum. A window may span several cells.
class IMultiCellCanvas : public ICanvas {
public:
    IMultiCellCanvas(unsigned long id, IWindow* parent, IWindow* owner,
                     const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());
    ~IMultiCellCanvas() override;

    IMultiCellCanvas& addToCell(IWindow* window, unsigned long column, unsigned long row,
                                unsigned long columnRange = 1, unsigned long rowRange = 1);
    IMultiCellCanvas& setRowHeight(unsigned long row, unsigned long height,
                                   bool expandable = false);
    IMultiCellCanvas& setColumnWidth(unsigned long column, unsigned long width,
                                     bool expandable = false);
    ISize minimumSize() const override;
};
