/*
 * Carries a frame's rectangle between the profile and the screen. storeFrameRect writes the four
 * edges, storedFrameRect reads them back, and onScreens then corrects a rectangle that would open
 * out of sight.
 */
#include "WindowPlacement.h"

#include "IDesktop.h"

#include <algorithm>
#include <vector>

IRectangle storedFrameRect(IProfile& profile, const char* application) {
    profile.setDefaultApplicationName(application);
    long y2 = profile.integerWithKey("y2");
    long x2 = profile.integerWithKey("x2");
    long y1 = profile.integerWithKey("y1");
    long x1 = profile.integerWithKey("x1");
    return IRectangle(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

IRectangle onScreens(const IRectangle& stored, const ISize& minimum) {
    const std::vector<IRectangle> screens = IDesktop::screenRects();
    // With no screen to compare against, the rectangle is returned unchanged.
    if (screens.empty())
        return stored;
    for (const IRectangle& screen : screens) {
        // The comparisons are strict: a frame that merely touches a screen's edge does not count
        // as visible, an overlap of one unit does.
        if (stored.left() < screen.right() && stored.right() > screen.left() &&
            stored.bottom() < screen.top() && stored.top() > screen.bottom())
            return stored;
    }
    const IRectangle& primary = screens.front();
    // The frame grows to its minimum size downwards and to the right: room for that is kept.
    long width = std::min(stored.width(), primary.width());
    long height = std::min(stored.height(), primary.height());
    // Capping the room at the screen's size keeps the lower bound of each clamp below from passing
    // its upper bound.
    long roomWidth = std::min(std::max(width, minimum.width()), primary.width());
    long roomHeight = std::min(std::max(height, minimum.height()), primary.height());
    // On a 1024 by 768 screen, a 400 wide frame stored at left 2000 with a minimum width of 500
    // moves to 524.
    long left = std::clamp(stored.left(), primary.left(), primary.right() - roomWidth);
    long top = std::clamp(stored.top(), primary.bottom() + roomHeight, primary.top());
    return IRectangle(left, top - height, left + width, top);
}

void storeFrameRect(IProfile& profile, const char* application, const IFrameWindow& frame) {
    IRectangle frameRect =
        (frame.isMinimized() || frame.isMaximized()) ? frame.restoreRect() : frame.rect();
    IProfile::Batch batch(profile);
    profile.setDefaultApplicationName(application);
    profile.addOrReplaceElementWithKey("x1", frameRect.left());
    profile.addOrReplaceElementWithKey("y1", frameRect.bottom());
    profile.addOrReplaceElementWithKey("x2", frameRect.right());
    profile.addOrReplaceElementWithKey("y2", frameRect.top());
    batch.commit();
}
