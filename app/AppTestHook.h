#pragma once

// A way for the end-to-end tests to watch the program without a human, off unless the
// environment asks for it:
//   ZOTRA_TEST_REPORT=<file>  append a report of the main window's state to the file twice:
//                             "[shown]" right after the window is first shown, and "[ready]"
//                             when the start-up thread has done its work.
//   ZOTRA_TEST_CLOSE=1        after "[ready]", close the main window through its system menu's
//                             close command, exactly as the title bar's close button does.
// The report holds key=value lines read through the class library, as the user would see them.

class MainWindow;

void appTestHookShown(MainWindow& mainWindow);
void appTestHookStartUpDone(MainWindow& mainWindow);
