#include "AppTestHook.h"

#include "DebugWindow.h"
#include "ICommandEvent.h"
#include "MainWindow.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void writeReport(MainWindow& mainWindow, const char* section) {
    const char* path = std::getenv("ZOTRA_TEST_REPORT");
    if (path == nullptr || *path == '\0')
        return;
    std::ofstream out(path, std::ios::app);
    out << "[" << section << "]\n";
    out << "title=" << mainWindow.title() << "\n";
    out << "visible=" << mainWindow.isVisible() << "\n";
    IRectangle frame = mainWindow.rect();
    out << "rect=" << frame.left() << " " << frame.bottom() << " " << frame.right() << " "
        << frame.top() << "\n";
    IRectangle desktop =
        IWindow::desktopWindow() != nullptr ? IWindow::desktopWindow()->rect() : IRectangle();
    out << "desktop=" << desktop.left() << " " << desktop.bottom() << " " << desktop.right() << " "
        << desktop.top() << "\n";
    for (unsigned long item = 1050; item <= 1065; ++item)
        out << "item" << item << "=" << (mainWindow.menuBar.isItemEnabled(item) ? "on" : "off")
            << "\n";
    out << "checked1055=" << mainWindow.menuBar.isItemChecked(1055) << "\n";
    out << "columns=" << mainWindow.container.columnCount() << "\n";
    out << "headings=" << mainWindow.imageColumn.headingText() << ","
        << mainWindow.nameColumn.headingText() << "," << mainWindow.sizeColumn.headingText() << ","
        << mainWindow.dateColumn.headingText() << "," << mainWindow.timeColumn.headingText()
        << "\n";
    out << "progressVisible=" << mainWindow.progressIndicator.isVisible() << "\n";
    out << "progressTicks="
        << mainWindow.progressIndicator.numberOfTicks(IProgressIndicator::scale2) << "\n";
    out << "status=" << mainWindow.statusLine.text() << "\n";
    out << "queue=" << mainWindow.queueButton.text() << "\n";
    DebugWindow* debug = mainWindow.debugWindow.load();
    out << "debugWindow=" << (debug != nullptr) << "\n";
    if (debug != nullptr) {
        out << "debugTitle=" << debug->title() << "\n";
        out << "debugVisible=" << debug->isVisible() << "\n";
    }
}

} // namespace

void appTestHookShown(MainWindow& mainWindow) {
    writeReport(mainWindow, "shown");
}

void appTestHookStartUpDone(MainWindow& mainWindow) {
    writeReport(mainWindow, "ready");
    const char* close = std::getenv("ZOTRA_TEST_CLOSE");
    if (close != nullptr && std::string(close) == "1")
        mainWindow.postEvent(IEvent::systemCommand, SC_CLOSE, 0ul);
}
