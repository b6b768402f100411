/*
 * Runs the program on the calling thread: the main window is built first, then the message loop
 * runs until it ends. Exceptions other than IException pass to the caller.
 */
#include "ProgramMain.h"

#include "AppTestHook.h"
#include "IApplication.h"
#include "IException.h"
#include "IMessageBox.h"
#include "MainWindow.h"

int runZotra() {
    try {
        // Never deleted here: the window lives until the process ends.
        MainWindow* mainWindow = new MainWindow();
        mainWindow->setFocus();
        mainWindow->log(std::nullopt, "running main application message loop");
        IApplication::current().runMessageLoop();
        appTestHookLoopEnded();
    } catch (IException& exception) {
        // The desktop owns the box, since the exception may come before there is a main window.
        IMessageBox box(IWindow::desktopWindow());
        box.setTitle("Thread 1 exception error");
        box.show(exception.text(0),
                 IMessageBox::okButton | IMessageBox::errorIcon | IMessageBox::moveable);
    }
    return 0;
}
