// Texts with mnemonics, however they reach the screen: "~x" shows as the underlined x that
// works with Alt, "&" shows as "&", and the program reads its own text back.

#include "CommandHandlerBase.h"
#include "ICheckBox.h"
#include "IDialogTemplate.h"
#include "IEntryField.h"
#include "IFrameWindow.h"
#include "IMultiCellCanvas.h"
#include "INotebook.h"
#include "IPushButton.h"
#include "ISetCanvas.h"
#include "IStaticText.h"
#include "ITestInput.h"
#include "ITestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Puts texts with "~" and "&" on buttons, labels, template controls and a notebook tab, then
// compares what the screen shows with what the program reads back. expectShown judges the screen,
// while Alt keys are judged by the focus, the check box state and the button commands that arrive
// here. A handler has to sit on the window that owns the buttons and is taken off at the end of
// the test. Template pages are registered before the frame that names their id is built.
class Commands : public CommandHandlerBase {
public:
    std::vector<unsigned long> seen;

protected:
    bool command(ICommandEvent& event) override {
        seen.push_back(event.commandId());
        return true;
    }
};

// The result points into the caller's vector, so it is good only while that vector lives
// unchanged. It is null when no text matches exactly, and the first match wins among duplicates.
const ITestSupport::ShownText* find(const std::vector<ITestSupport::ShownText>& texts,
                                    const std::string& text) {
    for (const auto& shown : texts)
        if (shown.text == text)
            return &shown;
    return nullptr;
}

// Each text is on the screen as given, whole and without a "~".
void expectShown(const IWindow& window, std::initializer_list<const char*> wanted) {
    auto texts = ITestSupport::shownTexts(window);
    for (const char* shown : wanted) {
        const ITestSupport::ShownText* text = find(texts, shown);
        // Stops this helper at the first missing text, before the null pointer is used below. The
        // calling test still goes on.
        ASSERT_NE(text, nullptr) << shown;
        EXPECT_FALSE(text->showsTilde) << shown;
        EXPECT_TRUE(text->whole) << shown;
    }
}

TEST(ClasslibMnemonics, TextsSetAfterConstructionShowTheirMnemonicAndAmpersand) {
    IFrameWindow frame("mnemonics test", 7600);
    IMultiCellCanvas canvas(7601, &frame, &frame);
    IPushButton button(7602, &canvas, &canvas, IRectangle(), IWindow::visible);
    IStaticText label(7603, &canvas, &canvas, IRectangle(), IWindow::visible);
    // This is the one control here given tabStop. It stands in the cell beside the label, and
    // since a label takes no input, Alt+N is expected to pass the focus on to it.
    IEntryField field(7604, &canvas, &canvas, IRectangle(), IWindow::visible | IControl::tabStop);
    IStaticText plain(7605, &canvas, &canvas, IRectangle(), IWindow::visible);
    canvas.addToCell(&button, 1, 1).addToCell(&label, 1, 2).addToCell(&field, 2, 2);
    canvas.addToCell(&plain, 1, 3);
    frame.setClient(&canvas);
    Commands commands;
    // The button's owner is the canvas, so its commands are caught there and not at the frame.
    commands.handleEventsFor(&canvas);
    button.setText("~Go & stop");
    label.setText("~Name");
    plain.setText("Bits & pieces");
    frame.show();
    frame.setFocus();
    ITestSupport::processEvents();

    expectShown(frame, {"Go & stop", "Name", "Bits & pieces"});
    // The "~" that the screen drops is still in the text read back, so a program can read a text
    // and set it again without losing the mnemonic.
    EXPECT_EQ(button.text(), "~Go & stop");
    EXPECT_EQ(label.text(), "~Name");
    EXPECT_EQ(plain.text(), "Bits & pieces");

    ITestSupport::keyClick(frame, 'n', true);
    EXPECT_EQ(ITestSupport::focusWindowIn(frame), &field) << "Alt+N leads to the field";
    ITestSupport::keyClick(frame, 'g', true);
    // A mnemonic presses the button the way a click does, after its short pressed look.
    ITestSupport::processEventsUntil([&] { return !commands.seen.empty(); }, 300);
    // The result of the wait is not needed, since an empty list fails here. Comparing the whole
    // list also catches a second press.
    EXPECT_EQ(commands.seen, std::vector<unsigned long>{7602}) << "Alt+G presses the button";
    commands.stopHandlingEventsFor(&canvas);
}

// Labels and group boxes take no input and so get no tabStop. Position and size are defaults that
// a caller may change in the returned struct before registering it.
IDialogControl templateControl(IDialogControl::Kind kind, unsigned long id, const char* text,
                               long y) {
    IDialogControl control;
    control.kind = kind;
    control.id = id;
    control.text = text;
    control.x = 5;
    control.y = y;
    control.width = 100;
    control.height = 10;
    const bool textOnly = kind == IDialogControl::label || kind == IDialogControl::groupBox;
    control.flags = textOnly ? 0 : IDialogControl::tabStop;
    return control;
}

// A 150 by 60 page of the controls, in the order given.
void addTemplate(unsigned long id, std::vector<IDialogControl> controls) {
    IDialogTemplate page;
    page.id = id;
    page.width = 150;
    page.height = 60;
    page.font = "10.Helv";
    page.controls = std::move(controls);
    IDialogTemplates::add(page);
}

TEST(ClasslibMnemonics, TemplateTextsAndTabsShowTheirMnemonic) {
    IDialogControl group = templateControl(IDialogControl::groupBox, 0, "Group & ~more", 2);
    // From 2,2 and 140 by 56, the box reaches 142 across and 58 up. That stays inside the 150 by
    // 60 page and surrounds the check box, which spans 5 to 105 and 30 to 40.
    group.x = 2;
    group.width = 140;
    group.height = 56;
    addTemplate(7650, {group, templateControl(IDialogControl::checkBox, 7651, "~Check & see", 30)});

    IFrameWindow frame("template test", 7660);
    INotebook notebook(7661, &frame, &frame, IRectangle(), IWindow::visible);
    IFrameWindow pageWindow(IFrameWindow::DialogTemplate{7650}, &notebook, &notebook);
    // Given just an id and the page, this stands for the check box the template has already made,
    // so the page must be built first.
    ICheckBox check(7651, &pageWindow);
    notebook.addLastPage(INotebook::PageSettings("~First & only", 0), &pageWindow);
    frame.setClient(&notebook);
    frame.show();
    ITestSupport::processEvents();

    expectShown(frame, {"Check & see", "Group & more", "First & only"});
    EXPECT_EQ(check.text(), "~Check & see");
    EXPECT_EQ(notebook.tabText(0), "~First & only");
    // Changing the text while it is on the screen moves the mnemonic from C to h.
    check.setText("C~hanged & later");
    expectShown(frame, {"Changed & later"});
    EXPECT_EQ(check.text(), "C~hanged & later");
}

// A page of controls above a row of buttons, the page's "~Colour", "~Width" and "~Sizes"
// shared with the buttons "~Close", "~Wait" and "~Stop": the control nearest the focus answers, as
// the dialog holding the focus matches its own controls before its owner does.
TEST(ClasslibMnemonics, ASharedMnemonicGoesToTheControlNearestTheFocus) {
    // The order counts: label 7703 stands right before field 7704, which Alt+W is to reach, and
    // the group box comes last with no control after it.
    addTemplate(7700, {templateControl(IDialogControl::checkBox, 7701, "~Colour", 45),
                       templateControl(IDialogControl::entryField, 7702, "", 32),
                       templateControl(IDialogControl::label, 7703, "~Width", 19),
                       templateControl(IDialogControl::entryField, 7704, "", 6),
                       templateControl(IDialogControl::groupBox, 0, "~Sizes", 2)});

    IFrameWindow frame("shared mnemonics test", 7705);
    IMultiCellCanvas client(7706, &frame, &frame);
    IFrameWindow page(IFrameWindow::DialogTemplate{7700}, &client, &client);
    ICheckBox colour(7701, &page);
    IEntryField colourField(7702, &page);
    IEntryField widthField(7704, &page);
    ISetCanvas buttons(7710, &client, &client);
    IPushButton close(7711, &buttons, &buttons);
    IPushButton wait(7712, &buttons, &buttons);
    IPushButton ok(7713, &buttons, &buttons);
    IPushButton stop(7714, &buttons, &buttons);
    close.setText("~Close");
    wait.setText("~Wait");
    ok.setText("~OK");
    stop.setText("~Stop");
    client.addToCell(&page, 1, 1).addToCell(&buttons, 1, 2);
    frame.setClient(&client);
    Commands commands;
    commands.handleEventsFor(&buttons);
    frame.show();
    ITestSupport::processEvents();

    // A row holds where the focus starts, the letter typed with Alt, whether the check box flips,
    // the button command expected and where the focus ends.
    struct Case {
        const char* name;
        IWindow* focus;
        char32_t key;
        bool toggles;
        unsigned long command; // 0: none
        IWindow* focusAfter;
    };
    // The same key has two outcomes: Alt+C from the page's field flips the check box and moves the
    // focus to it, while from the OK button it sends 7711 and the focus stays on OK.
    const Case cases[] = {
        {"Alt+C in the page", &colourField, 'c', true, 0, &colour},
        {"Alt+W in the page", &colourField, 'w', false, 0, &widthField},
        {"Alt+C at a button", &ok, 'c', false, 7711, &ok},
        {"Alt+W at a button", &ok, 'w', false, 7712, &ok},
        {"Alt+C at the check box itself", &colour, 'c', true, 0, &colour},
        {"Alt+O, the only one, from the page", &colourField, 'o', false, 7713, &colourField},
        // A group box's title leads to the controls inside it, and this one holds none.
        {"Alt+S in the page", &colourField, 's', false, 0, &colourField},
        {"Alt+S at a button", &ok, 's', false, 7714, &ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->setFocus();
        ITestSupport::processEvents();
        ASSERT_EQ(ITestSupport::focusWindowIn(frame), c.focus);
        // The check box keeps its state from one case to the next, so the state is read afresh and
        // not assumed to be off.
        const bool before = colour.isSelected();
        commands.seen.clear();
        ITestSupport::keyClick(frame, c.key, true);
        // An expected command ends its wait as soon as it arrives. That nothing comes can be shown
        // only by letting the events run for the full 200 ms.
        if (c.command)
            ITestSupport::processEventsUntil([&] { return !commands.seen.empty(); }, 300);
        else
            ITestSupport::runEventsFor(200);
        // With toggles set, the expected state is the opposite of before: true != true gives
        // false. Without it, true != false gives true, the state unchanged.
        EXPECT_EQ(colour.isSelected(), before != c.toggles);
        EXPECT_EQ(commands.seen,
                  c.command ? std::vector<unsigned long>{c.command} : std::vector<unsigned long>{});
        EXPECT_EQ(ITestSupport::focusWindowIn(frame), c.focusAfter);
    }
    commands.stopHandlingEventsFor(&buttons);
}

} // namespace
