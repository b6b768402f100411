/*
 * Paints a scrollable list of text lines by hand and tracks which of them are selected and which
 * one is current. The vertical scroll bar counts rows while the horizontal one counts pixels, so
 * painting, clicks and scrolling all convert between rows and pixels through the one line height.
 * Texts and selection flags are parallel containers that must keep the same length. Mouse and keys
 * both end in setCurrent(), which changes the selection and scrolls the row into view. Whatever
 * changes the lines, the font or the size must run updateScrollBars() afterwards.
 */
#include "qt/ListBoxWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

ListBoxWidget::ListBoxWidget(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent() fills the background of selected rows only; the rest relies on this.
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
}

int ListBoxWidget::lineHeight() const {
    return fontMetrics().height() + 2;
}

// Counts whole rows: 105 pixels at 20 a line give 5, though a sixth is partly painted. At least 1,
// so that paging still moves in a tiny viewport.
int ListBoxWidget::visibleRows() const {
    return std::max(1, viewport()->height() / lineHeight());
}

void ListBoxWidget::updateScrollBars() {
    const int rows = visibleRows();
    verticalScrollBar()->setPageStep(rows);
    // The maximum is the top row that puts the last line at the bottom: 100 lines with 5 visible
    // give 95.
    verticalScrollBar()->setRange(0, std::max(0, count() - rows));
    const int width = viewport()->width();
    horizontalScrollBar()->setPageStep(std::max(1, width));
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    horizontalScrollBar()->setRange(0, std::max(0, widest_ + 2 * textMargin - width));
}

void ListBoxWidget::appendLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    const QFontMetrics metrics = fontMetrics();
    // Only the new lines are measured; the running maximum covers the old ones.
    for (const QString& line : lines)
        widest_ = std::max(widest_, metrics.horizontalAdvance(line));
    lines_.append(lines);
    selected_.resize(lines_.size(), false);
    updateScrollBars();
    // Must follow the new range, since a scroll bar clamps its value to the range it has.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void ListBoxWidget::clear() {
    lines_.clear();
    selected_.clear();
    widest_ = 0;
    current_ = -1;
    updateScrollBars();
    viewport()->update();
}

QString ListBoxWidget::line(int index) const {
    return index >= 0 && index < count() ? lines_.at(index) : QString();
}

bool ListBoxWidget::isSelected(int row) const {
    return row >= 0 && row < count() && selected_[static_cast<std::size_t>(row)];
}

// With multiple selection a row's flag changes only on toggle; otherwise just the current row
// moves. With single selection toggle is ignored and the selection follows the current row. A row
// out of range changes nothing.
void ListBoxWidget::setCurrent(int row, bool toggle) {
    if (row < 0 || row >= count())
        return;
    if (multiple_) {
        if (toggle)
            selected_[static_cast<std::size_t>(row)] = !selected_[static_cast<std::size_t>(row)];
    } else {
        // Cleared before the new flag is set, so choosing the current row again leaves it
        // selected.
        if (current_ >= 0 && current_ < count())
            selected_[static_cast<std::size_t>(current_)] = false;
        selected_[static_cast<std::size_t>(row)] = true;
    }
    current_ = row;
    ensureVisible(row);
    viewport()->update();
}

// Scrolls as little as needed: with 5 rows visible from row 3, row 12 moves the top to 8.
void ListBoxWidget::ensureVisible(int row) {
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visibleRows())
        bar->setValue(row - visibleRows() + 1);
}

void ListBoxWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int height = lineHeight();
    const int first = verticalScrollBar()->value();
    const int x = textMargin - horizontalScrollBar()->value();
    // Slots count from the viewport's top, so only rows touching the exposed area are drawn.
    const int top = event->rect().top() / height;
    const int bottom = event->rect().bottom() / height;
    const QPalette& colours = palette();
    for (int slot = top; slot <= bottom; ++slot) {
        const int row = first + slot;
        if (row >= count())
            break;
        const QRect cell(0, slot * height, viewport()->width(), height);
        const bool selected = selected_[static_cast<std::size_t>(row)];
        if (selected)
            painter.fillRect(cell, colours.color(QPalette::Highlight));
        painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(QRect(x, cell.top(), std::max(widest_, cell.width()) + textMargin, height),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines_.at(row));
        if (row == current_ && hasFocus()) {
            painter.setPen(QPen(colours.color(QPalette::WindowText), 1, Qt::DotLine));
            // A one-pixel outline reaches one pixel past its rectangle's right and bottom, hence
            // the shrinking.
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
}

void ListBoxWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Read before the range changes: going from 10 visible rows to 5 raises the maximum for 100
    // lines from 90 to 95, and the last line would drop out of view.
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateScrollBars();
    if (atEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ListBoxWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // May lie past the last line; setCurrent() then ignores it.
    const int row = verticalScrollBar()->value() + event->position().toPoint().y() / lineHeight();
    setCurrent(row, true);
}

void ListBoxWidget::keyPressEvent(QKeyEvent* event) {
    if (count() == 0 || (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int last = count() - 1;
    // With no current row, paging starts from row 0, while Down lands on row 0 itself.
    const int from = current_ < 0 ? 0 : current_;
    int row = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        row = std::max(0, from - 1);
        break;
    case Qt::Key_Down:
        row = current_ < 0 ? 0 : std::min(last, from + 1);
        break;
    case Qt::Key_PageUp:
        row = std::max(0, from - visibleRows());
        break;
    case Qt::Key_PageDown:
        row = std::min(last, from + visibleRows());
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = last;
        break;
    case Qt::Key_Space:
        if (multiple_ && current_ >= 0) {
            setCurrent(current_, true);
            return;
        }
        break;
    default:
        break;
    }
    // Still -1 for a key not handled here, including Space in a single-selection list.
    if (row < 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    setCurrent(row, false);
}

void ListBoxWidget::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Every stored width belonged to the old font, so all lines are measured again.
        widest_ = 0;
        const QFontMetrics metrics = fontMetrics();
        for (const QString& line : lines_)
            widest_ = std::max(widest_, metrics.horizontalAdvance(line));
        updateScrollBars();
    }
}
