#include "StringTable.h"

#include <map>

std::string stringResource(unsigned long id) {
    static const std::map<unsigned long, const char*> table{
        {1006, "items remaining in the camera queue"},
    };
    auto found = table.find(id);
    return found == table.end() ? std::string() : std::string(found->second);
}
