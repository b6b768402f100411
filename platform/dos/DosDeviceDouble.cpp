/*
 * Keeps a table of device doubles by name, each with the open count and exclusive flag that the
 * sharing check needs. An open looks its name up and counts itself in; the matching close must
 * pass the same name and exclusive value to count itself out. One mutex guards the table
 * throughout.
 */
#include "DosDeviceDouble.h"
#include "DosInternal.h"

#include <map>

namespace {
struct Registration {
    std::shared_ptr<DosDeviceDouble> device;
    int openCount = 0;
    bool exclusive = false;
};
std::mutex doublesMutex;
std::map<std::string, Registration> doubles;
} // namespace

void DosInstallDeviceDouble(const std::string& deviceName,
                            std::shared_ptr<DosDeviceDouble> device) {
    std::lock_guard lock(doublesMutex);
    doubles[deviceName].device = std::move(device);
}

void DosRemoveDeviceDouble(const std::string& deviceName) {
    std::lock_guard lock(doublesMutex);
    auto found = doubles.find(deviceName);
    if (found == doubles.end())
        return;
    // Open handles hold their own pointer, so the entry outlives the device while the count is
    // above zero; the last close then erases it.
    found->second.device.reset();
    if (found->second.openCount == 0)
        doubles.erase(found);
}

APIRET dosOpenDeviceDouble(const std::string& name, bool exclusive,
                           std::shared_ptr<DosDeviceDouble>* device) {
    std::lock_guard lock(doublesMutex);
    auto found = doubles.find(name);
    // NO_ERROR with an empty device tells DosOpen to go on to the file system.
    if (found == doubles.end() || !found->second.device) {
        device->reset();
        return NO_ERROR;
    }
    Registration& registration = found->second;
    if (registration.exclusive || (exclusive && registration.openCount > 0))
        return ERROR_SHARING_VIOLATION;
    ++registration.openCount;
    registration.exclusive = exclusive;
    *device = registration.device;
    return NO_ERROR;
}

void dosCloseDeviceDouble(const std::string& name, bool exclusive) {
    std::lock_guard lock(doublesMutex);
    auto found = doubles.find(name);
    if (found == doubles.end())
        return;
    Registration& registration = found->second;
    if (registration.openCount > 0)
        --registration.openCount;
    if (exclusive)
        registration.exclusive = false;
    if (registration.openCount == 0 && !registration.device)
        doubles.erase(found);
}
