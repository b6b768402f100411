#pragma once

// The ids of the main window's menu items, which are also the commands the items send, named
// after the items' texts; and the other command and menu ids the main window's menus use.

enum MenuId : unsigned long {
    connectItem = 1050,
    disconnectItem = 1051,
    transferItem = 1052,
    optionsItem = 1053,
    saveOptionsItem = 1054,
    debugWindowItem = 1055,
    aboutItem = 1056,
    retrieveThumbnailItem = 1057,
    colourItem = 1058,
    grayscaleItem = 1059,
    selectItem = 1060,
    selectAllItem = 1061,
    selectNoneItem = 1062,
    selectToggleItem = 1063,
    deleteItem = 1064,
    purgeItem = 1065,
    // The container's pop-up menu.
    popUpMenuId = 1066,
    // Tab and Backtab: the input focus to the other of the two windows.
    focusOtherWindowCommand = 1067,
};
