#include "MainWindowServices.h"

std::atomic<MainWindowServices*> theMainWindow = nullptr;
unsigned long imageCellOffset = 0;
