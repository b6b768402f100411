#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class IFrameWindow;
class IWindow;

// Online help for a frame from a help table. The help libraries are HTML files with one anchor
// (id) per panel number, looked up in the current directory, then beside the executable, then in
// the installed data directory. A help push button asks for the panel of the control that has
// the input focus, through the table's subtable; a control without an entry gets the frame's
// extended help panel.
class IHelpWindow {
public:
    struct TableEntry {
        unsigned long windowId = 0;
        unsigned long subtableId = 0;
        unsigned long extendedHelpPanel = 0;
    };
    static void addHelpTable(unsigned long tableId, const std::vector<TableEntry>& entries);
    // Control id to panel number.
    static void addHelpSubtable(unsigned long subtableId,
                                const std::map<unsigned long, unsigned long>& panels);

    IHelpWindow(unsigned long helpTableId, IFrameWindow* frame);
    IHelpWindow(const IHelpWindow&) = delete;
    IHelpWindow& operator=(const IHelpWindow&) = delete;
    virtual ~IHelpWindow();

    // Blank-separated file names. Throws IInvalidRequest when one cannot be found or read.
    IHelpWindow& addLibraries(const std::string& names);
    IHelpWindow& setTitle(const std::string& title);
    std::string title() const;
    // Shows a panel from its heading at the top of the viewer, which comes to the front with the
    // focus and, when it closes, gives the focus back to the frame if it had it; false when no
    // library holds the panel.
    bool show(unsigned long panelId);
    // The panel a help request would show for the control with this id.
    unsigned long panelFor(unsigned long controlId) const;
    // The panel shown last (0 for none) and whether the viewer is open now.
    unsigned long shownPanel() const;
    bool isShown() const;

    // Help for the frame of the given window, as its help push button asks; main thread.
    static void requestHelpFor(IWindow* window);

    struct Data;

private:
    std::unique_ptr<Data> data_;
};
