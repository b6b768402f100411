#pragma once

#include "IBase.h"

#include <functional>
#include <string>

class IWindow;

// A modal message box. show() returns the user's answer. From any thread: the box itself runs
// on the main thread while the caller waits. With no owner it is modal to nothing; an empty
// title shows the owner frame's title.
class IMessageBox {
public:
    using Style = IBitFlag;
    static constexpr Style okButton{0x0001};
    static constexpr Style okCancelButton{0x0002};
    static constexpr Style yesNoButton{0x0004};
    static constexpr Style yesNoCancelButton{0x0008};
    static constexpr Style retryCancelButton{0x0010};
    static constexpr Style abortRetryIgnoreButton{0x0020};
    static constexpr Style enterButton{0x0040};
    static constexpr Style noIcon{0x0100};
    static constexpr Style informationIcon{0x0200};
    static constexpr Style queryIcon{0x0400};
    static constexpr Style warningIcon{0x0800};
    static constexpr Style errorIcon{0x1000};
    static constexpr Style defButton1{0x010000};
    static constexpr Style defButton2{0x020000};
    static constexpr Style defButton3{0x040000};
    static constexpr Style applicationModal{0x100000};
    static constexpr Style systemModal{0x200000};
    static constexpr Style moveable{0x400000};
    static Style defaultStyle() { return okButton | informationIcon | applicationModal; }

    enum Response { unknown, enter, ok, cancel, abort, retry, ignore, yes, no };

    explicit IMessageBox(IWindow* owner = 0);
    IMessageBox(const IMessageBox&) = delete;
    IMessageBox& operator=(const IMessageBox&) = delete;
    virtual ~IMessageBox();

    IMessageBox& setTitle(const std::string& title);
    std::string title() const;
    IWindow* owner() const;
    Response show(const std::string& text, const Style& style = defaultStyle());

    // For tests: while a hook is set, show() calls it instead of showing a box and returns its
    // answer. It gets the title as shown (the owner's title when none was set).
    struct Shown {
        std::string title;
        std::string text;
        Style style;
        IWindow* owner;
    };
    using TestHook = std::function<Response(const Shown&)>;
    static void setTestHook(TestHook hook);
    static void clearTestHook() { setTestHook(TestHook()); }

private:
    IWindow* owner_;
    std::string title_;
};
