#pragma once

#include "IColor.h"

#include <optional>
#include <string>
#include <vector>

// A dialog template: a page of controls placed in dialog units (x, y the lower left corner from
// the page's lower left corner). A dialog unit is a quarter of the font's average character
// width across and an eighth of its height up. Fonts are written "<points>.<face>[ Bold]".
struct IDialogControl {
    enum Kind {
        groupBox,
        label,
        checkBox,       // checks and unchecks itself when clicked
        manualCheckBox, // the program sets its check mark
        pushButton,
        entryField,
        dropDownList,
        textSpinButton,
    };
    static constexpr unsigned long hidden = 0x0001;
    static constexpr unsigned long tabStop = 0x0002;
    static constexpr unsigned long group = 0x0004;
    static constexpr unsigned long alignLeft = 0x0010;
    static constexpr unsigned long alignCenter = 0x0020;
    static constexpr unsigned long alignRight = 0x0040;
    static constexpr unsigned long readOnly = 0x0080;

    Kind kind = label;
    unsigned long id = 0;
    std::string text;
    long x = 0, y = 0, width = 0, height = 0;
    unsigned long flags = 0;
    std::optional<IColor> foreground;
    std::optional<IColor> background;
    std::optional<IColor> hiliteBackground;
    std::string font; // empty: the template's
};

struct IDialogTemplate {
    unsigned long id = 0;
    long width = 0, height = 0;
    IColor foreground;
    IColor background;
    std::string font;
    std::vector<IDialogControl> controls;
};

class IDialogTemplates {
public:
    static void add(const IDialogTemplate& dialog);
    // Null when none is registered under the id.
    static const IDialogTemplate* find(unsigned long id);
};
