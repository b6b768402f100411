#pragma once

#include "IMenu.h"
#include "IPoint.h"

// A pop-up menu, empty until items are added. Its commands go to the owner window. show()
// returns at once; the menu goes away (and, with setDeleteObjectOnDestroy, deletes itself) when
// it closes.
class IPopUpMenu : public IMenu {
public:
    IPopUpMenu(IWindow* owner, unsigned long id, const Style& style = libraryDefaultStyle());
    ~IPopUpMenu() override;

    // Shows the menu at a point in the owner's bottom-left coordinates.
    IPopUpMenu& show(const IPoint& position);
    IPopUpMenu& setDeleteObjectOnDestroy(bool deleteOnDestroy = true);
    unsigned long id() const;
};
