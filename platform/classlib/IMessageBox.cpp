#include "IMessageBox.h"

#include "IException.h"
#include "IFrameWindow.h"
#include "qt/WindowData.h"

#include <QMessageBox>
#include <QPushButton>

#include <mutex>

namespace {
std::mutex hookMutex;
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
        if (!owner_)
            box.setWindowModality(Qt::NonModal); // no owner: the other windows go on working
        box.exec();
        auto clicked = box.standardButton(box.clickedButton());
        for (const auto& [button, answer] : buttons)
            if (button == clicked)
                response = answer;
        if (response == unknown)
            response = buttons.back().second; // closed with Esc or the title bar
    });
    return response;
}
