#pragma once

// A way for the end-to-end tests and benchmarks to drive the program without a human, off unless
// the environment asks for it:
//   ZOTRA_TEST_REPORT=<file>  append a report of the main window's state to the file twice:
//                             "[shown]" right after the window is first shown, and "[ready]"
//                             when the start-up thread has done its work.
//   ZOTRA_TEST_CLOSE=1        after "[ready]", close the main window through its system menu's
//                             close command, exactly as the title bar's close button does.
//   ZOTRA_TEST_SCRIPT=<file>  after "[ready]", run the file's lines in order, each step on the
//                             main thread (blank lines and lines starting with "#" are skipped):
//       wait-status <text>      until the status line reads the text
//       wait-log <text>         until "ZOTRA.LOG" holds a line equal to the text, below the line
//                               the previous wait-log found (so repeated texts are counted)
//       wait-idle               until the queue counter button reads "0"
//       command <id>            choose the menu item as the user would; a disabled item fails
//       grab-container <file>   write the container's data area as it shows now (binary PPM)
//       report <name>           append a report section "[name]"
//       close                   close as ZOTRA_TEST_CLOSE does
//       answer yes|no|ok        answer the next message box the program shows with that button,
//                               and append "[answered]" with the box's text and the answer
//     A wait that does not hold within ZOTRA_TEST_WAIT_SECONDS (default 300), or a step that
//     cannot be done, appends "[failed]" with the line and ends the process with exit code 3.
// When the main message loop has ended (the close took its default course), "[loop-ended]" is
// appended.
// The report holds key=value lines read through the class library, as the user would see them,
// plus the process's monotonic clock and CPU time in milliseconds for the benchmarks.

class MainWindow;

void appTestHookShown(MainWindow& mainWindow);
void appTestHookStartUpDone(MainWindow& mainWindow);
void appTestHookLoopEnded();
