// Dialog templates placed in pixels: a unit across is a quarter of the font's average character
// width and a unit up an eighth of its height; a text that would not fit its control at that
// width widens the unit for the whole page, so its proportions stay and every text shows whole.

#include "ICheckBox.h"
#include "IDialogTemplate.h"
#include "IFont.h"
#include "IFrameWindow.h"
#include "ITestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

IDialogControl checkBox(unsigned long id, const std::string& text, long x, long width) {
    IDialogControl box;
    box.kind = IDialogControl::checkBox;
    box.id = id;
    box.text = text;
    box.x = x;
    box.y = 8;
    box.width = width;
    box.height = 16;
    box.flags = IDialogControl::tabStop;
    return box;
}

IDialogTemplate page(unsigned long id, const std::string& text, long width) {
    IDialogTemplate result;
    result.id = id;
    result.width = 200;
    result.height = 40;
    result.font = "10.Helv";
    result.controls = {checkBox(id + 1, text, 4, width), checkBox(id + 2, "b", 100, 40)};
    IDialogTemplates::add(result);
    return result;
}

TEST(ClasslibDialogUnits, TemplateUnitsComeFromTheFontsMetrics) {
    page(7700, "a", 80);
    IFrameWindow owner("units test", 7710);
    IFrameWindow pageWindow(IFrameWindow::DialogTemplate{7700}, &owner, &owner);
    ICheckBox first(7701, &pageWindow);
    ICheckBox second(7702, &pageWindow);
    IFont font(&pageWindow);
    const long across = static_cast<long>(font.averageCharWidth());
    const long up = static_cast<long>(font.characterCellHeight());
    EXPECT_EQ(first.rect().width(), 80 * across / 4);
    EXPECT_EQ(first.rect().height(), 2 * up);
    EXPECT_EQ(first.rect().left(), across);
    EXPECT_EQ(second.rect().left(), 25 * across);
    EXPECT_EQ(second.rect().width(), 10 * across);
}

TEST(ClasslibDialogUnits, ATextTooWideForItsControlWidensThePageEvenly) {
    const std::string text = "a check box text far wider than its twenty units";
    page(7720, text, 20);
    IFrameWindow owner("units test", 7730);
    IFrameWindow pageWindow(IFrameWindow::DialogTemplate{7720}, &owner, &owner);
    ICheckBox first(7721, &pageWindow);
    ICheckBox second(7722, &pageWindow);
    owner.setClient(&pageWindow);
    owner.show();
    ITestSupport::processEvents();
    bool found = false;
    for (const auto& shown : ITestSupport::shownTexts(pageWindow))
        if (shown.text == text) {
            found = true;
            EXPECT_TRUE(shown.whole);
        }
    EXPECT_TRUE(found);
    // The second box starts where the first's 20 units and a gap of 76 more end, and is twice
    // as wide as the first: the same unit for both.
    EXPECT_NEAR(static_cast<double>(second.rect().width()) / first.rect().width(), 2.0, 0.1);
    EXPECT_NEAR(static_cast<double>(second.rect().left()) / first.rect().width(), 5.0, 0.1);
}

} // namespace
