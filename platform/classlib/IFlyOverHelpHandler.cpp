/*
 * Shows a help text beside the pointer after it enters a control of a handled window. One Qt event
 * filter per handler, created at the first attachment, watches the window's widget and its
 * children. On Enter it asks the handler for the control's text, fills the label and starts a
 * timer that shows it; Leave stops the timer and hides the label. Widget work runs on the main
 * thread, while the map of texts has a mutex because other threads may change it.
 */
#include "IFlyOverHelpHandler.h"

#include "FlyOverTextControl.h"
#include "IResourceLibrary.h"
#include "qt/WindowData.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <map>

struct IFlyOverHelpHandler::Data {
    FlyOverTextControl* flyText = nullptr;
    unsigned long initialDelay = 0;
    unsigned long delay = 0;
    std::mutex mutex;
    std::map<const IWindow*, std::string> texts;
    QObject* filter = nullptr;
};

namespace {

class FlyFilter : public QObject {
public:
    explicit FlyFilter(IFlyOverHelpHandler* handler) : handler_(handler) {
        pending_.setSingleShot(true);
        QObject::connect(&pending_, &QTimer::timeout, this, [this] { showPending(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter) {
            IWindow* window = windowAtOrAbove(watched);
            std::string text = window ? handler_->flyText(*window) : std::string();
            show(text);
        } else if (event->type() == QEvent::Leave) {
            show(std::string());
        }
        // False lets the watched widget still receive the event.
        return false;
    }
    void show(const std::string& text);
    void showPending();
    IFlyOverHelpHandler* handler_;
    FlyOverTextControl* flyText = nullptr;
    unsigned long delay = 0;

private:
    // One text waits at a time: the pointer leaving its control takes it back.
    QTimer pending_;
};

void FlyFilter::show(const std::string& text) {
    pending_.stop();
    auto* label = qobject_cast<QLabel*>(widgetOf(flyText));
    if (!label)
        return;
    if (text.empty()) {
        label->hide();
        return;
    }
    label->setText(QString::fromStdString(text));
    label->adjustSize();
    // With a delay of 500 the label, already filled and sized, appears 500 ms later; with 0 it
    // appears on a following pass of the event loop.
    pending_.start(static_cast<int>(delay));
}

void FlyFilter::showPending() {
    if (auto* label = qobject_cast<QLabel*>(widgetOf(flyText))) {
        // The pointer is read when the timer fires, not on entry: if it is then at (100, 200), the
        // label goes to (112, 216), so its corner is not under the pointer.
        label->move(QCursor::pos() + QPoint(12, 16));
        label->show();
    }
}

} // namespace

IFlyOverHelpHandler::IFlyOverHelpHandler(FlyOverTextControl* flyText, unsigned long initialDelay,
                                         unsigned long delay)
    : data_(std::make_unique<Data>()) {
    data_->flyText = flyText;
    data_->initialDelay = initialDelay;
    data_->delay = delay;
}

IFlyOverHelpHandler::~IFlyOverHelpHandler() {
    // The filter owns a QTimer, which must be stopped on the thread it lives in. Qt drops a
    // deleted filter from the widgets it watched.
    runOnMainThread([&] { delete data_->filter; });
}

IHandler& IFlyOverHelpHandler::handleEventsFor(IWindow* window) {
    IHandler::handleEventsFor(window);
    runOnMainThread([&] {
        if (!data_->filter) {
            auto* filter = new FlyFilter(this);
            filter->flyText = data_->flyText;
            filter->delay = data_->initialDelay;
            data_->filter = filter;
        }
        if (QWidget* widget = widgetOf(window)) {
            widget->installEventFilter(data_->filter);
            // These are the children that exist now; one created later is not watched until
            // handleEventsFor runs again. Installing the same filter twice does not make it run
            // twice.
            for (QWidget* child : widget->findChildren<QWidget*>())
                child->installEventFilter(data_->filter);
        }
    });
    return *this;
}

IHandler& IFlyOverHelpHandler::stopHandlingEventsFor(IWindow* window) {
    IHandler::stopHandlingEventsFor(window);
    runOnMainThread([&] {
        if (QWidget* widget = widgetOf(window); widget && data_->filter) {
            widget->removeEventFilter(data_->filter);
            for (QWidget* child : widget->findChildren<QWidget*>())
                child->removeEventFilter(data_->filter);
        }
    });
    return *this;
}

bool IFlyOverHelpHandler::dispatchHandlerEvent(IEvent&) {
    // The help is driven by Qt's enter and leave events, so events of the handler chain pass on
    // unhandled.
    return false;
}

IFlyOverHelpHandler& IFlyOverHelpHandler::setFlyText(const IWindow& control,
                                                     const std::string& text) {
    std::lock_guard lock(data_->mutex);
    data_->texts[&control] = text;
    return *this;
}

IFlyOverHelpHandler& IFlyOverHelpHandler::removeFlyText(const IWindow& control) {
    std::lock_guard lock(data_->mutex);
    // Back to the string table's text.
    data_->texts.erase(&control);
    return *this;
}

std::string IFlyOverHelpHandler::flyText(const IWindow& control) const {
    {
        // The lock covers the lookup and the copy of the text; the string table is read after it
        // is released.
        std::lock_guard lock(data_->mutex);
        auto it = data_->texts.find(&control);
        if (it != data_->texts.end())
            return it->second;
    }
    return IResourceLibrary::loadString(control.id());
}
