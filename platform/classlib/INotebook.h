/*
 * Declares a tabbed page control: PageSettings describes one page, addLastPage takes it together
 * with the page's window, and an index then selects a page for its tab text or for turning to it.
 * The setters return a notebook reference, so calls can be chained.
 */
#pragma once

#include "IControl.h"
#include "ISize.h"

#include <string>

// A notebook of pages with tabs. Pages are windows made with the notebook as their parent.
class INotebook : public IControl {
public:
    static constexpr Style tabbedDialog{0x0800};
    static constexpr Style spiralBind{0x0001};
    static constexpr Style backPagesTopLeft{0x0008};
    static constexpr Style backPagesTopRight{0x0004};
    static constexpr Style majorTabsTop{0x0040};
    static constexpr Style roundedTabs{0x0200};
    // The two notebook bits join as 0x0800 | 0x0008 = 0x0808. A style passed to the constructor
    // replaces this whole set, so a caller that still wants visible has to include it.
    static Style defaultStyle() { return visible | tabbedDialog | backPagesTopLeft; }

    struct PageSettings {
        // The attributes are separate bits, so both together are 0x0001 | 0x0002 = 0x0003.
        static constexpr unsigned long majorTab = 0x0001;
        static constexpr unsigned long autoPageSize = 0x0002;
        PageSettings(const std::string& tabText, unsigned long attributes)
            : tabText(tabText), attributes(attributes) {}
        std::string tabText;
        unsigned long attributes;
    };

    INotebook(unsigned long id, IWindow* parent, IWindow* owner,
              const IRectangle& initial = IRectangle(), const Style& style = defaultStyle());
    ~INotebook() override;

    INotebook& addLastPage(const PageSettings& settings, IWindow* page);
    unsigned long pageCount() const;
    std::string tabText(unsigned long index) const;
    INotebook& turnToPage(unsigned long index);
    unsigned long topPage() const;

    // The style bits as they stand now (orientation, binding, tab shape).
    INotebook& setStyle(const Style& style);
    Style style() const;
    INotebook& setMajorTabSize(const ISize& size);
    ISize majorTabSize() const;
    INotebook& setMajorTabBackgroundColor(const IColor& color);
    IColor majorTabBackgroundColor() const;
    INotebook& setPageBackgroundColor(const IColor& color);
    IColor pageBackgroundColor() const;
    INotebook& enableTabStop(bool tabStop = true);
    bool isTabStop() const;
};
