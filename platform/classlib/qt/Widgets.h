#pragma once

// The Qt widgets behind the window classes. Each calls back into its IWindow only through
// windowOfWidget(), which answers 0 once the object is gone.

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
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

// What other threads last gave a read-only entry field, until the main thread shows it.
struct PendingFieldText {
    std::mutex mutex;
    std::optional<QString> text;
    bool showQueued = false;
    std::atomic<bool> readOnly{false};
};

// An entry field made by the class library. Texts that other threads give a read-only field
// (a status line counting a transfer's bytes) reach the screen at most every
// `refreshInterval`: each is the field's text at once, without the writer waiting for the main
// thread, but one replaced within the interval is never laid out or painted; the latest is
// shown when the interval ends. Texts set on the main thread are shown at once.
class EntryFieldWidget : public QLineEdit {
public:
    static constexpr int refreshInterval = 200; // milliseconds

    EntryFieldWidget(QWidget* parent, std::shared_ptr<PendingFieldText> pending);
    // Main thread: shows the text now; a text still waiting is dropped.
    void setTextNow(const QString& text);
    // Main thread, queued by a writer on another thread: shows the waiting text now, or when
    // the interval since the last one shown ends.
    void showPendingSoon();
    // Puts a text still waiting on the screen now.
    void showPendingNow();
    // The field's text, shown yet or not.
    QString fieldText() const;

private:
    std::shared_ptr<PendingFieldText> pending_;
    QTimer refresh_;
    QElapsedTimer lastShown_;
};

// Installed once on the application: the accelerator tables and the key handlers.
void installKeyRouting();
