#pragma once

#include "IWindow.h"

#include <string>

// A top-level frame: title, icon, optional menu bar and accelerator table, a client window and
// extensions below the client.
//
// close() queues a close request. A frame without an owner is the application's main window:
// its close ends the main message loop (the window stays, hidden). A frame with an owner is
// destroyed by its close request.
class IFrameWindow : public IWindow {
public:
    static constexpr Style titleBar{0x0001};
    static constexpr Style systemMenu{0x0002};
    static constexpr Style minimizeButton{0x0004};
    static constexpr Style maximizeButton{0x0008};
    static constexpr Style sizingBorder{0x0010};
    static constexpr Style windowList{0x0020};
    // Take the icon, menu bar and accelerator table of the frame's id from the resources.
    static constexpr Style minimizedIcon{0x0040};
    static constexpr Style menuBar{0x0080};
    static constexpr Style accelerator{0x0100};
    static constexpr Style dialogBackground{0x0200};
    static constexpr Style animated{0x0400};
    static constexpr Style dialogBorder{0x0800};
    static Style defaultStyle() {
        return titleBar | systemMenu | minimizeButton | maximizeButton | sizingBorder | windowList;
    }

    enum Location { belowClient, aboveClient };

    IFrameWindow(const std::string& title, unsigned long id = 0,
                 const Style& style = defaultStyle());
    IFrameWindow(unsigned long id, IWindow* parent, IWindow* owner,
                 const IRectangle& initial = IRectangle(), const Style& style = defaultStyle(),
                 const std::string& title = std::string());
    // A page loaded from the dialog template registered under the id (IDialogTemplates).
    struct DialogTemplate {
        unsigned long id;
    };
    IFrameWindow(DialogTemplate dialogTemplate, IWindow* parent, IWindow* owner);
    ~IFrameWindow() override;

    IFrameWindow& setTitle(const std::string& title);
    std::string title() const;
    // The icon registered under the id in IResourceLibrary; none registered leaves it as it is.
    IFrameWindow& setIcon(unsigned long iconResourceId);
    bool hasIcon() const;

    IFrameWindow& setClient(IWindow* client);
    IWindow* client() const;
    // Adds a window below (or above) the client, as high as its minimum size, or fixedHeight.
    IFrameWindow& addExtension(IWindow* extension, Location location = belowClient,
                               unsigned long fixedHeight = 0);

    // Attaches the accelerator table registered under the id.
    IFrameWindow& setAcceleratorTable(unsigned long tableId);

    // Shows the frame and brings it to the front; the visible frames it owns come in front of it
    // once the window system has it on the screen.
    IWindow& show(bool showWindow = true) override;
    IFrameWindow& maximize();
    IFrameWindow& minimize();
    IFrameWindow& restore();
    bool isMinimized() const;
    bool isMaximized() const;
    // The rectangle the frame has when neither minimized nor maximized. moveSizeTo on a
    // minimized or maximized frame sets this rectangle; rect() then still reports the current
    // one.
    IRectangle restoreRect() const;
    IRectangle rect() const override;
    IWindow& moveSizeTo(const IRectangle& newRect) override;
    ISize minimumSize() const override;

    // Queues the close request.
    virtual IFrameWindow& close();

protected:
    bool defaultProcessing(IEvent& event) override;
};
