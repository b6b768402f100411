// The program's body as main runs it, for the starts that end in the "Thread 1 exception error"
// box; the box is answered through the message box's test hook.

#include "AppTestSupport.h"
#include "IException.h"
#include "IMessageBox.h"
#include "IProfile.h"
#include "ProgramMain.h"

#include <gtest/gtest.h>

namespace {

// Gets the expected wording by making the same kind of failing lookup against zotra.ini in the
// current directory, so the ini file must already be written. If the key is found, the placeholder
// comes back and the comparison with the box's text fails.
std::string profileErrorText(const char* key, const char* application) {
    IProfile profile("zotra.ini");
    try {
        profile.integerWithKey(key, application);
    } catch (IAccessError& error) {
        return error.text(0);
    }
    return "(no error)";
}

TEST(AppProgramStart, AMissingProfileKeyEndsInTheThread1Box) {
    struct Case {
        const char* name;
        std::string ini;
        const char* missingKey;
        const char* application;
    };
    // Ends while still inside [Connection Settings], so the Camera Type line appended in the
    // second case belongs to that section.
    const std::string nineKeys = "[Connection Settings]\nCOM Port=1\nBAUD Rate=9600\n"
                                 "Directory=.\\\nDelete After Transfer=1\nOverwrite Duplicates=1\n"
                                 "Automatically Connect=0\nTimeout=3\nExtended Buffer=0\n";
    for (const Case& c :
         {Case{"settings", "[Connection Settings]\nCOM Port=2\n", "BAUD Rate",
               "Connection Settings"},
          Case{"main window", nineKeys + "Camera Type=4\n[ZOTRA Main Window]\nx1=1\ny1=1\nx2=300\n",
               "y2", "ZOTRA Main Window"}}) {
        AppWorkingDirectory directory;
        appWriteFile("zotra.ini", c.ini);
        // Taken before the run, from the same file the program will read.
        std::string expectedText = profileErrorText(c.missingKey, c.application);
        std::vector<IMessageBox::Shown> shown;
        // The hook holds a reference to shown, so it is cleared before this pass of the loop ends.
        IMessageBox::setTestHook([&](const IMessageBox::Shown& box) {
            shown.push_back(box);
            return IMessageBox::ok;
        });
        EXPECT_EQ(runZotra(), 0) << c.name;
        IMessageBox::clearTestHook();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].title, "Thread 1 exception error") << c.name;
        EXPECT_EQ(shown[0].text, expectedText) << c.name;
        // Two empty texts would satisfy the comparison above.
        EXPECT_NE(shown[0].text, "") << c.name;
        EXPECT_TRUE(shown[0].style.contains(IMessageBox::okButton | IMessageBox::errorIcon |
                                            IMessageBox::moveable))
            << c.name;
        // A start that fails must leave the stored settings byte for byte as they were.
        EXPECT_EQ(appReadFile("zotra.ini"), c.ini) << c.name;
    }
}

} // namespace
