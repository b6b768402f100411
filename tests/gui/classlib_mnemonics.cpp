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
#include "IStaticText.h"
#include "ITestInput.h"
#include "ITestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

class Commands : public CommandHandlerBase {
public:
    std::vector<unsigned long> seen;

protected:
    bool command(ICommandEvent& event) override {
        seen.push_back(event.commandId());
        return true;
    }
};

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
    IEntryField field(7604, &canvas, &canvas, IRectangle(), IWindow::visible | IControl::tabStop);
    IStaticText plain(7605, &canvas, &canvas, IRectangle(), IWindow::visible);
    canvas.addToCell(&button, 1, 1).addToCell(&label, 1, 2).addToCell(&field, 2, 2);
    canvas.addToCell(&plain, 1, 3);
    frame.setClient(&canvas);
    Commands commands;
    commands.handleEventsFor(&canvas);
    button.setText("~Go & stop");
    label.setText("~Name");
    plain.setText("Bits & pieces");
    frame.show();
    frame.setFocus();
    ITestSupport::processEvents();

    expectShown(frame, {"Go & stop", "Name", "Bits & pieces"});
    EXPECT_EQ(button.text(), "~Go & stop");
    EXPECT_EQ(label.text(), "~Name");
    EXPECT_EQ(plain.text(), "Bits & pieces");

    ITestSupport::keyClick(frame, 'n', true);
    EXPECT_EQ(ITestSupport::focusWindowIn(frame), &field) << "Alt+N leads to the field";
    ITestSupport::keyClick(frame, 'g', true);
    // A mnemonic presses the button the way a click does, after its short pressed look.
    ITestSupport::processEventsUntil([&] { return !commands.seen.empty(); }, 300);
    EXPECT_EQ(commands.seen, std::vector<unsigned long>{7602}) << "Alt+G presses the button";
    commands.stopHandlingEventsFor(&canvas);
}

TEST(ClasslibMnemonics, TemplateTextsAndTabsShowTheirMnemonic) {
    IDialogTemplate page;
    page.id = 7650;
    page.width = 150;
    page.height = 60;
    page.font = "10.Helv";
    IDialogControl box;
    box.kind = IDialogControl::checkBox;
    box.id = 7651;
    box.text = "~Check & see";
    box.x = 5;
    box.y = 30;
    box.width = 100;
    box.height = 10;
    box.flags = IDialogControl::tabStop;
    IDialogControl group;
    group.kind = IDialogControl::groupBox;
    group.text = "Group & ~more";
    group.x = 2;
    group.y = 2;
    group.width = 140;
    group.height = 56;
    page.controls = {group, box};
    IDialogTemplates::add(page);

    IFrameWindow frame("template test", 7660);
    INotebook notebook(7661, &frame, &frame, IRectangle(), IWindow::visible);
    IFrameWindow pageWindow(IFrameWindow::DialogTemplate{7650}, &notebook, &notebook);
    ICheckBox check(7651, &pageWindow);
    notebook.addLastPage(INotebook::PageSettings("~First & only", 0), &pageWindow);
    frame.setClient(&notebook);
    frame.show();
    ITestSupport::processEvents();

    expectShown(frame, {"Check & see", "Group & more", "First & only"});
    EXPECT_EQ(check.text(), "~Check & see");
    EXPECT_EQ(notebook.tabText(0), "~First & only");
    check.setText("C~hanged & later");
    expectShown(frame, {"Changed & later"});
    EXPECT_EQ(check.text(), "C~hanged & later");
}

} // namespace
