#pragma once

// Smallest concrete drivers over the Kodak family and the base class, for protocol tests.

#include <string>

#include "KodakCamera.h"

class TestKodakCamera : public KodakCamera {
public:
    using KodakCamera::KodakCamera;
    std::string typeName() override { return "Test Kodak"; }
    bool getCameraInfo() override { return false; }
    bool getImageList() override { return false; }
};
