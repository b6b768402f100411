// Linked with --wrap for DosSleep and ICurrentThread::sleep: the camera's pauses (after a speed
// switch, between DC25 picture commands) are real time in the program and only slow a fuzzer.

#include "DosTypes.h"

extern "C" APIRET __wrap__Z8DosSleepj(ULONG) {
    return 0;
}

extern "C" void __wrap__ZN14ICurrentThread5sleepEm(unsigned long) {}
