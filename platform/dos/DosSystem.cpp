/*
 * Reports the system version, provides a process-wide lock and puts threads to sleep. The version
 * is worked out afresh on each valid query: parseVersion reads the environment text, and the
 * built-in numbers stand when it is rejected. Entering and leaving the critical section share one
 * recursive mutex and a per-thread depth, so a thread must leave as often as it entered before
 * another can get in.
 */
#include "DosSystem.h"
#include "DosErrors.h"
#include "DosInternal.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// At most six digits are read per number, so a ULONG cannot overflow; "1234567.0" fails because a
// digit is still next. *major may be written even when the result is false, so pass temporaries.
bool parseVersion(const char* text, ULONG* major, ULONG* minor) {
    auto number = [](const char*& p, ULONG* value) {
        if (*p < '0' || *p > '9')
            return false;
        ULONG result = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 6) {
            result = result * 10 + static_cast<ULONG>(*p - '0');
            ++p;
            ++digits;
        }
        *value = result;
        return *p < '0' || *p > '9';
    };
    const char* p = text;
    if (!number(p, major) || *p != '.')
        return false;
    ++p;
    return number(p, minor) && *p == '\0';
}

std::recursive_mutex criticalSection;
// This thread's unmatched enters. DosExitCritSec tests it first because unlocking a mutex the
// thread does not own is undefined behaviour.
thread_local int criticalSectionDepth = 0;

} // namespace

APIRET DosQuerySysInfo(ULONG ulStart, ULONG ulLast, PVOID pBuf, ULONG cbBuf) {
    if (!pBuf || ulStart > ulLast || ulStart < QSV_VERSION_MAJOR || ulLast > QSV_VERSION_REVISION)
        return ERROR_INVALID_PARAMETER;
    if (cbBuf < (ulLast - ulStart + 1) * sizeof(ULONG))
        return ERROR_BUFFER_OVERFLOW;
    ULONG major = 20;
    ULONG minor = 45;
    if (const char* version = std::getenv("ZOTRA_SYSTEM_VERSION")) {
        ULONG wantedMajor = 0;
        ULONG wantedMinor = 0;
        if (parseVersion(version, &wantedMajor, &wantedMinor)) {
            major = wantedMajor;
            minor = wantedMinor;
        } else {
            dosReport(std::string("...ZOTRA_SYSTEM_VERSION \"") + version +
                      "\" is not major.minor: ignored");
        }
    }
    auto* values = static_cast<ULONG*>(pBuf);
    for (ULONG index = ulStart; index <= ulLast; ++index) {
        // Slots count from ulStart: a query for 12..12 puts the minor number in values[0].
        values[index - ulStart] = index == QSV_VERSION_MAJOR   ? major
                                  : index == QSV_VERSION_MINOR ? minor
                                                               : 0;
    }
    return NO_ERROR;
}

APIRET DosEnterCritSec() {
    criticalSection.lock();
    ++criticalSectionDepth;
    return NO_ERROR;
}

APIRET DosExitCritSec() {
    if (criticalSectionDepth == 0)
        return ERROR_CRITSEC_UNDERFLOW;
    --criticalSectionDepth;
    criticalSection.unlock();
    return NO_ERROR;
}

APIRET DosSleep(ULONG msec) {
    if (msec == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(msec));
    return NO_ERROR;
}
