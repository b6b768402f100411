#pragma once

#include "ICnrObj.h"
#include "IContainerColumn.h"
#include "IControl.h"

#include <vector>

// The container control in details view: one row per record, the columns added with
// addColumn. Records are shown in container order (addObject appends). Selection, cursor and
// refresh changes are reported to the container's handlers (ICnrHandler) on the main thread,
// whether made by the user or by the program; cells go to the draw handlers (ICnrDrawHandler)
// first; the right button asks the menu handlers (ICnrMenuHandler).
//
// A row is the line spacing plus two character cells of the container's font high.
// invalidateRect repaints every row the area touches.
class ICnrCtl : public IControl {
public:
    // Styles.
    static constexpr Style singleSelection{0x0001};
    static constexpr Style multipleSelection{0x0002};
    static constexpr Style extendedSelection{0x0004};
    static constexpr Style autoPosition{0x0008};
    static constexpr Style readOnly{0x0010};
    static constexpr Style verifyPointers{0x0020};
    static Style defaultStyle() { return visible | tabStop | singleSelection; }
    // Attributes.
    using Attribute = IBitFlag;
    static constexpr Attribute iconView{0x0001};
    static constexpr Attribute detailsView{0x0002};
    static constexpr Attribute textView{0x0004};
    static constexpr Attribute showDetailsViewTitles{0x0008};
    static Attribute defaultAttribute() { return iconView; }

    ICnrCtl(unsigned long id, IWindow* parent, IWindow* owner,
            const IRectangle& initial = IRectangle(), const Style& style = defaultStyle(),
            const Attribute& attribute = defaultAttribute());
    ~ICnrCtl() override;

    // Adds the column after the given one, or at the end. The container does not own it.
    ICnrCtl& addColumn(const IContainerColumn* column, const IContainerColumn* afterColumn = 0);
    ICnrCtl& removeColumn(const IContainerColumn* column);
    unsigned long columnCount() const;
    ICnrCtl& setLineSpacing(unsigned long pixels);
    unsigned long lineSpacing() const;
    // Row height in pixels.
    unsigned long rowHeight() const;
    // Room for the columns side by side and for the headings over three rows.
    ISize minimumSize() const override;

    // Appends the record (parent records are not supported: parent must be 0). The container
    // owns it from now on: the records it still holds are deleted with it.
    ICnrCtl& addObject(const ICnrObj* newObject, ICnrObj* parentObject = 0);
    // Takes the record out without deleting it; the caller owns it again.
    ICnrCtl& removeObject(ICnrObj* object);
    // Takes the record out and deletes it.
    ICnrCtl& deleteObject(ICnrObj* object);
    ICnrCtl& deleteAllObjects();
    ICnrCtl& removeAllObjects();
    unsigned long objectCount() const;
    bool containsObject(const ICnrObj* object) const;

    bool isSelected(const ICnrObj* object) const;
    ICnrCtl& setSelected(ICnrObj* object, bool select = true);
    ICnrCtl& removeSelected(ICnrObj* object) { return setSelected(object, false); }
    bool isCursored(const ICnrObj* object) const;
    ICnrCtl& setCursor(ICnrObj* object);
    ICnrObj* cursoredObject() const;

    // Refresh off (suspendRefresh / setRefresh(false)) stops painting until it is on again.
    ICnrCtl& setRefresh(bool on = true);
    ICnrCtl& suspendRefresh() { return setRefresh(false); }
    bool isRefreshOn() const;
    ICnrCtl& refresh(IBase::Boolean immediate = false) override;
    IWindow& invalidateRect(const IRectangle& area, bool includeDescendants = true) override;
    // The record's row in the data area's bottom-left coordinates; empty when not shown.
    IRectangle objectRect(const ICnrObj* object) const;
    // The record at a point in the container's bottom-left coordinates, or 0.
    ICnrObj* objectAt(const IPoint& point) const;

    // Walks the records in container order: all of them, or the selected ones. The walk goes
    // over the records as they were at setToFirst.
    class ObjectCursor {
    public:
        enum Filter { allObjects, selectedObjects };
        explicit ObjectCursor(const ICnrCtl& container, Filter filter = allObjects);
        ObjectCursor(const ICnrCtl& container, bool selectedOnly);
        bool setToFirst();
        bool setToNext();
        bool isValid() const;
        void invalidate();
        ICnrObj* current() const;
        ICnrObj* first() {
            setToFirst();
            return current();
        }

    private:
        const ICnrCtl& container_;
        Filter filter_;
        std::vector<ICnrObj*> objects_;
        std::size_t position_ = 0;
    };
};
