#include "IMessageBox.h"

#include "IException.h"
#include "IFrameWindow.h"
#include "ITestSupport.h"
#include "qt/WindowData.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>

#include <mutex>

namespace {
std::mutex hookMutex;
// A local static is built on first use, so the hook can be set at any point of program start.
IMessageBox::TestHook& hook() {
    static IMessageBox::TestHook instance;
    return instance;
}
} // namespace

IMessageBox::IMessageBox(IWindow* owner) : owner_(owner) {}
IMessageBox::~IMessageBox() = default;

IMessageBox& IMessageBox::setTitle(const std::string& title) {
    title_ = title;
    return *this;
}
std::string IMessageBox::title() const {
    return title_;
}
IWindow* IMessageBox::owner() const {
    return owner_;
}

void IMessageBox::setTestHook(TestHook testHook) {
    std::lock_guard lock(hookMutex);
    hook() = std::move(testHook);
}

IMessageBox::Response IMessageBox::show(const std::string& text, const Style& style) {
    std::string shownTitle = title_;
    if (shownTitle.empty()) {
        if (auto* frame = dynamic_cast<IFrameWindow*>(owner_))
            shownTitle = frame->title();
    }
    TestHook testHook;
    {
        std::lock_guard lock(hookMutex);
        testHook = hook();
    }
    if (testHook)
        return testHook(Shown{shownTitle, text, style, owner_});

    ensureApplication(); // throws on a thread other than the main one before any window
    Response response = unknown;
    runOnMainThread([&] {
        QWidget* parent = owner_ ? widgetOf(owner_) : nullptr;
        if (parent)
            parent = parent->window();
        QMessageBox box(parent);
        box.setWindowTitle(QString::fromStdString(shownTitle));
        // The program's texts are plain; a "<" in a file name must not turn one into markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(text));
        if (style.contains(errorIcon))
            box.setIcon(QMessageBox::Critical);
        else if (style.contains(warningIcon))
            box.setIcon(QMessageBox::Warning);
        else if (style.contains(queryIcon))
            box.setIcon(QMessageBox::Question);
        else if (style.contains(informationIcon))
            box.setIcon(QMessageBox::Information);
        std::vector<std::pair<QMessageBox::StandardButton, Response>> buttons;
        if (style.contains(yesNoCancelButton))
            buttons = {
                {QMessageBox::Yes, yes}, {QMessageBox::No, no}, {QMessageBox::Cancel, cancel}};
        else if (style.contains(yesNoButton))
            buttons = {{QMessageBox::Yes, yes}, {QMessageBox::No, no}};
        else if (style.contains(okCancelButton))
            buttons = {{QMessageBox::Ok, ok}, {QMessageBox::Cancel, cancel}};
        else if (style.contains(retryCancelButton))
            buttons = {{QMessageBox::Retry, retry}, {QMessageBox::Cancel, cancel}};
        else if (style.contains(abortRetryIgnoreButton))
            buttons = {{QMessageBox::Abort, abort},
                       {QMessageBox::Retry, retry},
                       {QMessageBox::Ignore, ignore}};
        else if (style.contains(enterButton))
            buttons = {{QMessageBox::Ok, enter}};
        else
            buttons = {{QMessageBox::Ok, ok}};
        for (const auto& [button, answer] : buttons)
            box.addButton(button);
        std::size_t defaultIndex = 0;
        if (style.contains(defButton2))
            defaultIndex = 1;
        else if (style.contains(defButton3))
            defaultIndex = 2;
        if (defaultIndex < buttons.size())
            box.setDefaultButton(buttons[defaultIndex].first);
        box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        if (style.contains(applicationModal) || style.contains(systemModal))
            box.setWindowModality(Qt::ApplicationModal);
        // No owner: modal to nothing, so the other windows go on working (exec would make it
        // application-modal).
        if (!owner_)
            box.setWindowModality(Qt::NonModal);
        // The frame of a message box: a title, the system menu and close, nothing to minimize or
        // maximize. Named here, not left to the window manager, which would add those buttons;
        // after the modality, whose change takes a named frame back.
        box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        if (owner_) {
            box.exec();
        } else {
            QEventLoop untilAnswered;
            QObject::connect(&box, &QDialog::finished, &untilAnswered, &QEventLoop::quit);
            box.show();
            untilAnswered.exec();
        }
        auto clicked = box.standardButton(box.clickedButton());
        for (const auto& [button, answer] : buttons)
            if (button == clicked)
                response = answer;
        if (response == unknown)
            response = buttons.back().second; // closed with Esc or the title bar
    });
    return response;
}

namespace ITestSupport {

namespace {
QMessageBox* shownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}
} // namespace

OpenMessageBox openMessageBox() {
    OpenMessageBox result;
    if (QMessageBox* box = shownBox()) {
        result.open = true;
        result.title = box->windowTitle().toStdString();
        result.text = box->text().toStdString();
        result.blocksOtherWindows = QApplication::activeModalWidget() != nullptr;
        const Qt::WindowFlags flags = box->windowFlags();
        result.dialog = box->windowType() == Qt::Dialog;
        result.decorationsNamed = flags.testFlag(Qt::CustomizeWindowHint);
        result.minimizeButton = flags.testFlag(Qt::WindowMinimizeButtonHint);
        result.maximizeButton = flags.testFlag(Qt::WindowMaximizeButtonHint);
    }
    return result;
}

// Returns false when no box is visible or the box lacks the button. ok and enter share one case
// because show() uses the OK button for both.
bool answerMessageBox(int response) {
    QMessageBox* box = shownBox();
    if (!box)
        return false;
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    switch (static_cast<IMessageBox::Response>(response)) {
    case IMessageBox::ok:
    case IMessageBox::enter:
        button = QMessageBox::Ok;
        break;
    case IMessageBox::cancel:
        button = QMessageBox::Cancel;
        break;
    case IMessageBox::yes:
        button = QMessageBox::Yes;
        break;
    case IMessageBox::no:
        button = QMessageBox::No;
        break;
    case IMessageBox::retry:
        button = QMessageBox::Retry;
        break;
    case IMessageBox::abort:
        button = QMessageBox::Abort;
        break;
    case IMessageBox::ignore:
        button = QMessageBox::Ignore;
        break;
    case IMessageBox::unknown:
        break;
    }
    // For unknown the button is still NoButton, so none is found.
    QAbstractButton* pressed = box->button(button);
    if (!pressed)
        return false;
    pressed->click();
    return true;
}

namespace {
// Answers the next box that shows itself, from the loop the box runs.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer(int response, std::function<void(const OpenMessageBox&)> inspect)
        : response_(response), inspect_(std::move(inspect)) {}
    // Installed on the application, it sees the events of all objects. It removes itself at the
    // first box, so one answerer serves one box, and returns false so that the box still gets its
    // Show event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) {
            qApp->removeEventFilter(this);
            // Queued because the Show event arrives before the box's event loop runs; a quit sent
            // to the loop in show() before exec would be lost and the box would wait on.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (inspect_)
                        inspect_(openMessageBox());
                    // The response must name a button the box has; otherwise nothing is clicked
                    // and show() keeps waiting.
                    answerMessageBox(response_);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    int response_;
    std::function<void(const OpenMessageBox&)> inspect_;
};
} // namespace

void answerNextMessageBox(int response, std::function<void(const OpenMessageBox&)> inspect) {
    // The answerer has no parent and frees itself with deleteLater after answering.
    qApp->installEventFilter(new BoxAnswerer(response, std::move(inspect)));
}

} // namespace ITestSupport
