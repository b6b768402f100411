#include "ProgramMain.h"

int main() {
    return runZotra();
}
