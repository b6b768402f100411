// The window survey the readability tests rely on: a text cut short by its own control, one
// covered by a sibling and one that crosses its group box's frame are reported; the texts shown
// whole beside them are not.

#include "ICnrCtl.h"
#include "IDialogTemplate.h"
#include "IFrameWindow.h"
#include "IPushButton.h"
#include "IStaticText.h"
#include "ITestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

IDialogControl placed(IDialogControl::Kind kind, unsigned long id, const char* text, long x, long y,
                      long width, long height) {
    IDialogControl control;
    control.kind = kind;
    control.id = id;
    control.text = text;
    control.x = x;
    control.y = y;
    control.width = width;
    control.height = height;
    return control;
}

struct Cell : ICnrObj {};

TEST(ClasslibSurvey, ReportsCutCoveredAndCrossingTextsAndNoWholeOne) {
    // Each text of the template fits its own control, so the page keeps its units; the faults
    // are in where the controls lie.
    IDialogTemplate page;
    page.id = 7800;
    page.width = 260;
    page.height = 120;
    page.font = "10.Helv";
    page.foreground = IColor(IColor::black);
    page.background = IColor(IColor::paleGray);
    page.controls = {
        placed(IDialogControl::groupBox, 7801, "Options", 4, 50, 120, 66),
        placed(IDialogControl::checkBox, 7802, "Inside", 12, 80, 60, 12),
        placed(IDialogControl::checkBox, 7803, "Across", 105, 60, 60, 12),
        placed(IDialogControl::label, 7804, "Under", 140, 96, 60, 10),
        placed(IDialogControl::pushButton, 7805, "Above", 150, 92, 60, 16),
        placed(IDialogControl::label, 7806, "Roomy", 175, 66, 60, 10),
        placed(IDialogControl::groupBox, 7807, "Titled", 190, 10, 65, 40),
        placed(IDialogControl::checkBox, 7808, "On it", 194, 40, 55, 10),
    };
    IDialogTemplates::add(page);
    IFrameWindow frame("survey test", 7810);
    IFrameWindow pageWindow(IFrameWindow::DialogTemplate{7800}, &frame, &frame);
    frame.setClient(&pageWindow);
    frame.moveSizeTo(IRectangle(20, 20, 720, 520));

    // Controls of their own rectangles, too narrow for their texts.
    IStaticText label(7811, &pageWindow, &pageWindow, IRectangle(8, 60, 24, 80));
    label.setText("A label cut short");
    IPushButton button(7812, &pageWindow, &pageWindow, IRectangle(40, 55, 64, 85));
    button.setText("A button cut short");
    ICnrCtl container(7813, &pageWindow, &pageWindow, IRectangle(90, 5, 300, 95),
                      ICnrCtl::defaultStyle(),
                      ICnrCtl::detailsView | ICnrCtl::showDetailsViewTitles);
    IContainerColumn narrow{[](const ICnrObj&) { return std::string("a cell cut short"); }};
    IContainerColumn wide{[](const ICnrObj&) { return std::string("whole"); }};
    narrow.setHeadingText("A heading cut short").setDisplayWidth(30);
    wide.setHeadingText("Wide").setDisplayWidth(150);
    container.addColumn(&narrow);
    container.addColumn(&wide, &narrow);
    container.addObject(new Cell);

    frame.show();
    ITestSupport::processEvents();
    if (const char* folder = std::getenv("ZOTRA_SCREENSHOT_DIR")) {
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(ITestSupport::savePng(
            frame, (std::filesystem::path(folder) / "survey-faults.png").string()));
    }

    std::map<std::string, ITestSupport::ShownText> shown;
    for (const ITestSupport::ShownText& text : ITestSupport::shownTexts(pageWindow))
        shown[text.text] = text;
    const std::map<std::string, bool> expected{
        {"Options", true},
        {"Inside", true},
        {"Roomy", true},
        {"Wide", true},
        {"whole", true},
        {"A label cut short", false},
        {"A button cut short", false},
        {"A heading cut short", false},
        {"a cell cut short", false},
        {"Under", false},  // covered by the button
        {"Above", false},  // lies on the label
        {"Across", false}, // crosses the group box's frame
        {"On it", false},  // lies on the group box's title
        {"Titled", false},
    };
    for (const auto& [text, whole] : expected) {
        auto found = shown.find(text);
        ASSERT_NE(found, shown.end()) << text << " is not surveyed at all";
        EXPECT_EQ(found->second.whole, whole) << found->second.where;
    }
    container.deleteAllObjects();
}

} // namespace
