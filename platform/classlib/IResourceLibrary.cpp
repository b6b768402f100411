#include "IResourceLibrary.h"

#include <map>
#include <mutex>

namespace {
struct Resources {
    std::mutex mutex;
    std::map<unsigned long, std::vector<IMenuResourceItem>> menus;
    std::map<unsigned long, std::vector<IAcceleratorEntry>> accelerators;
    std::map<unsigned long, std::string> strings;
    std::map<unsigned long, std::vector<unsigned char>> icons;
};
// Built on first use, so a registration made while other static objects are still being set up
// finds the maps ready.
Resources& resources() {
    static Resources instance;
    return instance;
}
} // namespace

void IResourceLibrary::addMenu(unsigned long id, const std::vector<IMenuResourceItem>& items) {
    std::lock_guard lock(resources().mutex);
    resources().menus[id] = items;
}

void IResourceLibrary::addAcceleratorTable(unsigned long id,
                                           const std::vector<IAcceleratorEntry>& table) {
    std::lock_guard lock(resources().mutex);
    resources().accelerators[id] = table;
}

void IResourceLibrary::addString(unsigned long id, const std::string& text) {
    std::lock_guard lock(resources().mutex);
    resources().strings[id] = text;
}

std::vector<IMenuResourceItem> IResourceLibrary::menu(unsigned long id) {
    std::lock_guard lock(resources().mutex);
    // find rather than operator[], so that asking for an unknown id does not leave an empty entry
    // behind.
    auto it = resources().menus.find(id);
    return it == resources().menus.end() ? std::vector<IMenuResourceItem>() : it->second;
}

std::vector<IAcceleratorEntry> IResourceLibrary::acceleratorTable(unsigned long id) {
    std::lock_guard lock(resources().mutex);
    auto it = resources().accelerators.find(id);
    return it == resources().accelerators.end() ? std::vector<IAcceleratorEntry>() : it->second;
}

std::string IResourceLibrary::loadString(unsigned long id) {
    std::lock_guard lock(resources().mutex);
    auto it = resources().strings.find(id);
    return it == resources().strings.end() ? std::string() : it->second;
}

void IResourceLibrary::addIcon(unsigned long id, const std::vector<unsigned char>& imageBytes) {
    std::lock_guard lock(resources().mutex);
    resources().icons[id] = imageBytes;
}

std::vector<unsigned char> IResourceLibrary::icon(unsigned long id) {
    std::lock_guard lock(resources().mutex);
    auto it = resources().icons.find(id);
    return it == resources().icons.end() ? std::vector<unsigned char>() : it->second;
}
