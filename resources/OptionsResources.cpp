/*
 * Describes the options notebook's pages and its context help as plain data. Small builders fill
 * in a control's kind, place and flags, the page functions arrange those controls into templates,
 * and optionsPageTemplates gathers the templates in a list. The help functions map the same
 * control ids to help panels, so an id added to a page also needs an entry there if it is to have
 * help. The tables are built on first use and shared by reference afterwards.
 */
#include "OptionsResources.h"

namespace {

using C = IDialogControl;

// The page functions copy these colours when the templates are first built. Unless IColor can be
// constructed at compile time, optionsPageTemplates must therefore not be called from another
// file's static initialiser, which might run before these.
const IColor grey(204, 204, 204);
const IColor black(0, 0, 0);
const IColor white(255, 255, 255);
const IColor teal(0, 128, 128);
const IColor darkRed(204, 0, 0);
const IColor red(255, 0, 0);

// Flags passed in replace the default instead of adding to it, so a caller that wants a hidden
// field reachable with Tab has to write C::tabStop | C::hidden. Colours and font stay at the
// defaults of IDialogControl, and callers change them on the returned copy.
C control(C::Kind kind, unsigned long id, const char* text, long x, long y, long width, long height,
          unsigned long flags = C::tabStop) {
    C result;
    result.kind = kind;
    result.id = id;
    result.text = text;
    result.x = x;
    result.y = y;
    result.width = width;
    result.height = height;
    result.flags = flags;
    return result;
}

// Passing C::group alone drops the default tab stop, so the frame does not become a stop of its
// own.
C group(const char* text, long x, long y, long width, long height, unsigned long id = 0) {
    C result = control(C::groupBox, id, text, x, y, width, height, C::group);
    result.foreground = teal;
    result.font = "10.Helv Bold";
    return result;
}

// Labels get id 0 and cannot be told apart by id; text that must be found later, such as 1243, is
// made with control() instead. Only the alignment is passed as flags, which leaves out the tab
// stop.
C label(const char* text, long x, long y, long width, long height,
        unsigned long alignment = C::alignRight) {
    return control(C::label, 0, text, x, y, width, height, alignment);
}

C check(unsigned long id, const char* text, long x, long y, long width, long height) {
    return control(C::checkBox, id, text, x, y, width, height);
}

// Read-only, so the value is picked by spinning and not typed.
C spin(unsigned long id, long x, long y, long width, long height, bool centred) {
    return control(C::textSpinButton, id, "", x, y, width, height,
                   C::tabStop | C::readOnly | (centred ? C::alignCenter : C::alignLeft));
}

IDialogTemplate page(unsigned long id, long width, long height, std::vector<C> controls,
                     const char* font = "10.Helv") {
    IDialogTemplate result;
    result.id = id;
    result.width = width;
    result.height = height;
    result.foreground = black;
    result.background = grey;
    result.font = font;
    result.controls = std::move(controls);
    return result;
}

IDialogTemplate connectionPage() {
    // The box takes x 8 to 24, exactly the space left of the "COM port" label, which starts at 24.
    // That label ends at 66 (24 + 42), the same right edge as "camera type" (8 + 58), so the
    // right-aligned texts line up.
    C advanced = control(C::manualCheckBox, 1212, "!", 8, 78, 16, 12);
    advanced.foreground = darkRed;
    advanced.font = "8.Helv";
    // Lies inside the rectangle of spin button 1213, two units in on each side: x 69 + 2 = 71, y
    // 78 + 2 = 80, width 96 - 4 = 92, height 12 - 4 = 8. It starts hidden so that it does not
    // cover the spin button; moving one means moving the other.
    C deviceName = control(C::entryField, 1214, "", 71, 80, 92, 8, C::tabStop | C::hidden);
    deviceName.background = white;
    deviceName.font = "8.Helv";
    return page(1210, 200, 116,
                {
                    group("Camera Connection", 4, 60, 166, 56),
                    label("camera type", 8, 93, 58, 12),
                    control(C::dropDownList, 1211, "", 69, 93, 96, 12),
                    advanced,
                    label("COM port", 24, 78, 42, 12),
                    spin(1213, 69, 78, 96, 12, true),
                    deviceName,
                    label("transfer speed", 8, 64, 58, 12),
                    spin(1215, 69, 64, 96, 12, true),
                    group("Connection Settings", 4, 3, 191, 54),
                    label("extended buffers", 6, 36, 109, 12),
                    control(C::dropDownList, 1218, "", 118, 36, 72, 12),
                    label("timeout detection", 6, 21, 109, 12),
                    spin(1217, 118, 21, 72, 12, true),
                    label("pause between commands", 6, 6, 109, 12),
                    spin(1216, 118, 6, 72, 12, true),
                });
}

// The Kodak group reaches 60 + 32 = 92, the full page height, so another row needs a taller page
// as well as a taller group.
IDialogTemplate cameraPage() {
    return page(1220, 173, 92,
                {
                    group("Kodak Cameras", 4, 60, 169, 32),
                    check(1221, "ignore memory card", 8, 73, 94, 10),
                    check(1222, "convert compressed KDC files to JPG", 8, 63, 163, 10),
                    group("\"Quill\" Cameras", 4, 25, 133, 32),
                    check(1224, "use alternate camera startup", 9, 37, 127, 12),
                    check(1223, "keep thumbnail files", 9, 27, 93, 10),
                    group("Casio Cameras", 4, 3, 99, 19),
                    check(1225, "enable LCD display", 9, 5, 93, 10),
                });
}

// The group covers y 19 to 136, the page height, and the reset button stays outside it at 3 to 17.
// Ids 1291 to 1299 all lead to one help panel, see optionsHelpSubtable.
IDialogTemplate serialLinePage() {
    C note = label("Please consult on-line help before changing.", 9, 21, 142, 8, C::alignLeft);
    note.foreground = red;
    note.font = "8.Helv";
    return page(
        1290, 156, 136,
        {
            group("Serial Line Settings", 4, 19, 152, 117, 109),
            spin(1291, 9, 116, 64, 12, false),
            label("DTR control mode", 77, 117, 74, 8, C::alignLeft),
            spin(1298, 9, 102, 64, 12, false),
            label("RTS control mode", 77, 103, 74, 8, C::alignLeft),
            check(1292, "output handshacking using CT~S", 9, 90, 139, 10),
            check(1293, "output handshaking using ~DSR", 9, 78, 136, 10),
            check(1294, "output handshaking using D~CD", 9, 66, 136, 10),
            check(1295, "~input sensitivity using DSR", 9, 54, 118, 10),
            check(1296, "automatic ~transmit flow control", 9, 42, 131, 10),
            check(1297, "automatic ~receive flow control", 9, 30, 131, 10),
            note,
            control(C::pushButton, 1299, "r~eset to default for selected camera", 4, 3, 152, 14),
        });
}

IDialogTemplate transferPage() {
    C directory = control(C::entryField, 1241, "", 11, 20, 182, 8);
    directory.background = white;
    // Starts hidden and has its own strip, y 42 to 54, clear of the group that ends at 40, so
    // showing it covers nothing.
    C warning = control(C::label, 1243, "The path specified does not exist!", 9, 42, 186, 12,
                        C::hidden | C::alignCenter);
    warning.foreground = white;
    warning.background = red;
    return page(1240, 201, 54,
                {
                    warning,
                    group("Image Transfer Directory", 4, 3, 197, 37),
                    directory,
                    check(1242, "delete failed image transfers", 9, 4, 127, 12),
                });
}

// Rows are 12 units apart, from y 78 down to 6, which equals the height of a box, so they touch
// without overlapping. The two thumbnail depths are indented to x 21 below the download option
// they belong to.
IDialogTemplate preferencesPage() {
    return page(1230, 185, 98,
                {
                    group("Preferences", 4, 3, 181, 95),
                    check(1231, "connect to camera on startup", 9, 78, 128, 12),
                    check(1232, "auto download thumbnails on connect", 9, 66, 163, 12),
                    check(1233, "use 4-bit thumbnails", 21, 54, 92, 12),
                    check(1234, "use 24-bit thumbnails", 21, 42, 97, 12),
                    check(1235, "auto transfer images on connect", 9, 30, 140, 12),
                    check(1236, "overwrite images with identical names", 9, 18, 163, 12),
                    check(1237, "delete images from camera after transfer", 9, 6, 174, 12),
                });
}

IDialogTemplate scriptsPage() {
    std::vector<C> controls;
    struct Script {
        unsigned long boxId;
        const char* text;
        long boxY, boxWidth, fieldY;
    };
    // Rows are 23 units apart and a field sits 9 below its box: the first box is at 108 and its
    // field, 8 high, covers 99 to 107. Keep both distances when adding a row.
    const Script scripts[] = {
        {1271, "after ~connecting to the camera", 108, 111, 99},
        {1273, "after successful image ~transfer", 85, 109, 76},
        {1275, "after deleting an ~image from the camera", 62, 138, 53},
        {1277, "when ~no more images remain in the camera", 39, 150, 30},
        {1279, "after ~disconnecting from the camera", 16, 127, 7},
    };
    for (const Script& script : scripts) {
        // The first box alone carries C::group, so the boxes after it belong to the same group.
        C box =
            control(C::manualCheckBox, script.boxId, script.text, 5, script.boxY, script.boxWidth,
                    10, script.boxId == 1271 ? C::tabStop | C::group : C::tabStop);
        // A field's id is its box's id plus one, 1272 for box 1271, so box ids must leave the next
        // number free. Flags 0 keep the field out of the Tab order, and its background matches the
        // page's grey.
        C field = control(C::entryField, script.boxId + 1, "", 7, script.fieldY, 156, 8, 0);
        field.background = grey;
        field.hiliteBackground = IColor(160, 160, 160);
        controls.push_back(box);
        controls.push_back(field);
    }
    return page(1270, 169, 118, controls, "8.Helv");
}

} // namespace

const std::vector<IDialogTemplate>& optionsPageTemplates() {
    // The order is not ascending by id: 1290 comes third and 1230 fifth. Find a page by its id,
    // not by a position worked out from the numbers.
    static const std::vector<IDialogTemplate> pages{connectionPage(),  cameraPage(),
                                                    serialLinePage(),  transferPage(),
                                                    preferencesPage(), scriptsPage()};
    return pages;
}

const std::vector<IHelpWindow::TableEntry>& optionsHelpTable() {
    static const std::vector<IHelpWindow::TableEntry> table{{1200, optionsHelpSubtableId, 1200}};
    return table;
}

const std::map<unsigned long, unsigned long>& optionsHelpSubtable() {
    // Filled by a lambda that is called at once, so the map can be const although it is built with
    // loops.
    static const std::map<unsigned long, unsigned long> subtable = [] {
        std::map<unsigned long, unsigned long> panels;
        for (unsigned long id :
             {1211ul, 1212ul, 1213ul, 1214ul, 1215ul, 1216ul, 1217ul, 1218ul, 1221ul,
              1222ul, 1223ul, 1224ul, 1225ul, 1231ul, 1232ul, 1233ul, 1234ul, 1235ul,
              1236ul, 1237ul, 1241ul, 1242ul, 1261ul, 1262ul, 1263ul})
            panels[id] = id;
        // Covers the script boxes and their entry fields alike, with one panel per control.
        for (unsigned long id = 1271; id <= 1280; ++id)
            panels[id] = id;
        // The serial line controls share panel 1300 instead of having panels of their own.
        for (unsigned long id = 1291; id <= 1299; ++id)
            panels[id] = 1300;
        return panels;
    }();
    return subtable;
}
