#pragma once

// The list box's widget: a list of text lines of one height each, drawn straight from the
// texts. Appending a line costs the same at any length of the list (Qt's item views lay out
// every item again on each insertion, which a debug log of hundreds of thousands of lines
// cannot afford).

#include <QAbstractScrollArea>
#include <QStringList>

#include <vector>

class ListBoxWidget : public QAbstractScrollArea {
public:
    explicit ListBoxWidget(QWidget* parent = nullptr);

    void setMultipleSelection(bool multiple) { multiple_ = multiple; }
    // Appends the lines and shows the last one.
    void appendLines(const QStringList& lines);
    void clear();
    int count() const { return static_cast<int>(lines_.size()); }
    QString line(int index) const;
    int currentRow() const { return current_; }
    bool isSelected(int row) const;
    int lineHeight() const;
    // Space left of and right of a line's text.
    static constexpr int textMargin = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int visibleRows() const;
    void updateScrollBars();
    void setCurrent(int row, bool toggle);
    void ensureVisible(int row);

    QStringList lines_;
    std::vector<bool> selected_;
    int widest_ = 0;
    int current_ = -1;
    bool multiple_ = false;
};
