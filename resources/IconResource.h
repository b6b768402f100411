#pragma once

// The program's icon (resource 1000): the PNG bytes of resources/zotra.png, built into the
// program so it needs no file at run time.

#include <cstddef>

inline constexpr unsigned long programIconId = 1000;

struct IconResource {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
};

// The icon of that id; empty for an unknown id.
IconResource iconResource(unsigned long id);
