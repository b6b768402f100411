#pragma once

// The Qt widgets behind the window classes. Each calls back into its IWindow only through
// windowOfWidget(), which answers 0 once the object is gone.

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

class IWindow;

// The id a menu item's QAction carries, so that code outside the menu can find the item.
inline constexpr const char* menuItemIdProperty = "zotraMenuItemId";

class FrameWidget : public QMainWindow {
public:
    FrameWidget();
    QWidget* body() const { return body_; }
    QVBoxLayout* bodyLayout() const { return layout_; }

    QRect restoreGeometry;
    bool trackRestore = true;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* body_;
    QVBoxLayout* layout_;
};

class LatchButton : public QPushButton {
public:
    explicit LatchButton(QWidget* parent) : QPushButton(parent) {}
    bool latchable = false;
    bool latched = false;
    QColor latchedBackground = QColor(255, 0, 0);
    QColor latchedForeground;
    void applyLook();
};

class ProgressWidget : public QWidget {
public:
    explicit ProgressWidget(QWidget* parent) : QWidget(parent) {}
    struct ScaleData {
        unsigned long ticks = 0;
        unsigned long spacing = 0;
        std::vector<unsigned long> lengths;
    };
    ScaleData scales[2];
    int selected = 0;
    unsigned long shaftBreadth = 10;
    unsigned long armTick = 0;
    bool snap = false;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Installed once on the application: the accelerator tables and the key handlers.
void installKeyRouting();
