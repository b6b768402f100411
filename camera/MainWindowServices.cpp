#include "MainWindowServices.h"

MainWindowServices* theMainWindow = nullptr;
unsigned long imageCellOffset = 0;
