#include "StringTable.h"

#include <map>

namespace {

const std::map<unsigned long, const char*>& table() {
    static const std::map<unsigned long, const char*> entries{
        {1006, "items remaining in the camera queue"},
    };
    return entries;
}

} // namespace

std::string stringResource(unsigned long id) {
    auto found = table().find(id);
    return found == table().end() ? std::string() : std::string(found->second);
}

std::vector<unsigned long> stringResourceIds() {
    std::vector<unsigned long> ids;
    for (const auto& [id, text] : table())
        ids.push_back(id);
    return ids;
}
