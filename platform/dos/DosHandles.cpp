/*
 * Keeps the process-wide table from handle numbers to shared DosHandle objects, and translates
 * names before they are opened. One mutex guards both table and counter, and is held just for the
 * table step, not for work on the handle. Lookups hand out shared ownership, so a handle removed
 * by one thread lives on while another still uses it.
 */
#include "DosInternal.h"

#include <unordered_map>

namespace {
std::mutex tableMutex;
std::unordered_map<HFILE, std::shared_ptr<DosHandle>> handles;
// Handles count up and are never reused, so a stale handle cannot reach a file opened later.
HFILE nextHandle = 0x100;
} // namespace

HFILE dosAddHandle(std::shared_ptr<DosHandle> handle) {
    std::lock_guard lock(tableMutex);
    while (nextHandle == NULLHANDLE || handles.count(nextHandle) != 0)
        ++nextHandle;
    HFILE hFile = nextHandle++;
    handles.emplace(hFile, std::move(handle));
    return hFile;
}

std::shared_ptr<DosHandle> dosFindHandle(HFILE hFile) {
    std::lock_guard lock(tableMutex);
    auto found = handles.find(hFile);
    return found == handles.end() ? nullptr : found->second;
}

std::shared_ptr<DosHandle> dosRemoveHandle(HFILE hFile) {
    std::lock_guard lock(tableMutex);
    auto found = handles.find(hFile);
    if (found == handles.end())
        return nullptr;
    // Taken out before the erase, so that if this is the last owner the object is destroyed in the
    // caller, after tableMutex is released.
    std::shared_ptr<DosHandle> handle = std::move(found->second);
    handles.erase(found);
    return handle;
}

std::string dosConvertSeparators(const char* name) {
    std::string converted = name ? name : "";
    for (char& c : converted) {
        if (c == '\\')
            c = '/';
    }
    return converted;
}

std::string dosDeviceName(const std::string& converted) {
    // "COM3" gives '3' - '1' = 2, so /dev/ttyS2; "COM10" fails the length test.
    if (converted.size() == 4 && converted.compare(0, 3, "COM") == 0 && converted[3] >= '1' &&
        converted[3] <= '9')
        return "/dev/ttyS" + std::to_string(converted[3] - '1');
    return converted;
}
