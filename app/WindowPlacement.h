#pragma once

// Window positions in the profile: each frame keeps its rectangle under its own application as
// the integers "x1", "y1", "x2", "y2" (left, bottom, right, top, in desktop coordinates).

#include "IFrameWindow.h"
#include "IProfile.h"
#include "IRectangle.h"

// Makes the application the profile's default and reads "y2", "x2", "y1", "x1" in this order;
// the rectangle between the two corners, whichever order they were stored in. A missing key
// raises the profile error.
IRectangle storedFrameRect(IProfile& profile, const char* application);

// A stored rectangle that shows on none of the screens (a monitor unplugged since, or a profile
// from another desktop) goes onto the primary screen, made no larger than it, where it fits at the
// frame's minimum size too; one that shows on any screen stays where it was.
IRectangle onScreens(const IRectangle& stored, const ISize& minimum = ISize());

// Makes the application the profile's default and writes the frame's rectangle (the one it
// returns to when it is minimized or maximized) as "x1", "y1", "x2", "y2", in this order and in
// one replacement of the file; within a batch the caller holds, they join that batch.
void storeFrameRect(IProfile& profile, const char* application, const IFrameWindow& frame);
