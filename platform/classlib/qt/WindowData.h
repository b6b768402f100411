#pragma once

// What every window keeps behind its private pointer, and the helpers the window classes use to
// reach their Qt widget on the main thread.

#include "IResourceLibrary.h"
#include "IWindow.h"
#include "qt/MainThread.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <mutex>
#include <string>
#include <vector>

class IHandler;
struct PendingFieldText;

// The object's liveness as queued work sees it; changed and read on the window's thread only.
struct WindowToken {
    IWindow* window = nullptr;
};

struct IWindow::Data {
    IWindow* self = nullptr;
    unsigned long id = 0;
    IWindow* parent = nullptr;
    IWindow* owner = nullptr;
    std::shared_ptr<WindowToken> token = std::make_shared<WindowToken>();
    std::shared_ptr<MessageQueue> queue; // the thread the window lives on
    bool objectWindow = false;
    QPointer<QWidget> widget;
    QMetaObject::Connection destroyedConnection;

    std::mutex handlersMutex;
    std::vector<IHandler*> handlers; // the most recently attached last

    bool deleteOnDestroy = false;
    bool destroyOnDelete = true;
    bool destroyed = false;

    std::mutex postMutex;
    bool closeRequested = false;

    // Entry fields: what other threads write, set once at construction.
    std::shared_ptr<PendingFieldText> pendingText;

    // Frames: main thread only.
    IWindow* client = nullptr;
    std::vector<IAcceleratorEntry> accelerators;
};

// Makes the widget the window's own.
void attachWidget(IWindow* window, QWidget* widget);
// Destroys the window's widget now, if it still has one and destroy-on-delete is set; else lets
// the widget go. Idempotent; main thread.
void releaseWidget(IWindow* window);
// The property that names a dialog template's control by its id, also before (or without) a
// window of its own.
inline constexpr const char* templateIdProperty = "zotraTemplateId";
// The window whose widget this is, or 0. Main thread.
IWindow* windowOfWidget(const QObject* widget);
// The nearest window that owns the widget or one of its parents. Main thread.
IWindow* windowAtOrAbove(const QObject* widget);
QWidget* widgetOf(const IWindow* window);

// Runs f(widget) on the main thread while the window and its widget exist. Returns whether it
// ran.
template <class W = QWidget, class F> bool withWidget(const IWindow* window, F&& f) {
    auto token = window->data().token;
    return runOnMainThread([&] {
               if (!token->window)
                   return;
               QWidget* widget = token->window->data().widget.data();
               if (!widget)
                   return;
               f(static_cast<W*>(widget));
           }) &&
           true;
}

// Passes a text a text control has just taken on the main thread to the test text hook
// (ITestSupport::setTextHook), if one is set.
void reportTextSet(const IWindow& control, const std::string& text);

// Bottom-left <-> Qt coordinates within an area of the given height.
QRect toQtRect(const IRectangle& rect, int areaHeight);
IRectangle fromQtRect(const QRect& rect, int areaHeight);
// Height of the area a widget's geometry is measured in: its parent's, or the desktop's.
int containerHeight(const QWidget* widget);
int desktopHeight();
