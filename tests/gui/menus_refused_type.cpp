// A camera type above 8 in the profile: the camera thread refuses it with its box and the
// program closes itself without asking or saving anything.

#include "AppTestSupport.h"
#include "CameraThread.h"
#include "IMessageBox.h"
#include "MainWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

TEST(MenusRefusedType, TypeNineIsRefusedWithItsBoxAndTheProgramClosesWithoutSaving) {
    AppWorkingDirectory directory;
    const std::string ini = "[Connection Settings]\nCOM Port=1\nBAUD Rate=9600\nDirectory=.\\\n"
                            "Delete After Transfer=0\nOverwrite Duplicates=1\n"
                            "Automatically Connect=0\nTimeout=2\nExtended Buffer=0\n"
                            "Camera Type=9\n";
    appWriteFile("zotra.ini", ini);
    std::mutex lock;
    std::vector<IMessageBox::Shown> shown;
    IMessageBox::setTestHook([&](const IMessageBox::Shown& box) {
        std::lock_guard guard(lock);
        shown.push_back(box);
        return IMessageBox::ok;
    });
    auto window = std::make_unique<MainWindow>();
    const bool closed =
        appWaitUntil([&] { return !window->isVisible() && window->startUpFinished(); });
    IMessageBox::clearTestHook();
    ASSERT_TRUE(closed);
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "CameraThread Error");
        EXPECT_EQ(shown[0].text, "Camera type not supported.");
        EXPECT_TRUE(shown[0].style.contains(IMessageBox::okButton));
        EXPECT_TRUE(shown[0].style.contains(IMessageBox::errorIcon));
        EXPECT_EQ(shown[0].owner, window.get());
    }
    EXPECT_EQ(window->cameraThread->camera.load(), nullptr);
    EXPECT_FALSE(window->menuBar.isItemEnabled(1051));
    EXPECT_EQ(appReadFile("zotra.ini"), ini);
}

} // namespace
