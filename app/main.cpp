#include "ProgramMain.h"

#include <cstdio>
#include <cstdlib>

int main() {
    const int rc = runZotra();
    // The camera thread may still be in the middle of a request. Ending the process here cuts it
    // off, as the end of a process does; returning would run the static destructors of the
    // libraries it is still using.
    std::fflush(nullptr);
    std::_Exit(rc);
}
