#pragma once

// The program's body: builds the main window and runs the main message loop. A class library
// exception from either ends up in the "Thread 1 exception error" box. Returns 0.
int runZotra();
