/*
 * The camera link and the main window share these two globals; the pointer is null until a main
 * window is recorded.
 */
#include "MainWindowServices.h"

std::atomic<MainWindowServices*> theMainWindow = nullptr;
std::int32_t imageCellOffset = 0;
