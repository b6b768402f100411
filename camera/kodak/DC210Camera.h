#pragma once

// The Kodak DC210: camera information and the memory card's directory. Everything else comes
// from the Kodak family.

#include "KodakCamera.h"

class DC210Camera : public KodakCamera {
public:
    explicit DC210Camera(MainWindowServices* mainWindow);
    ~DC210Camera() override;

    std::string typeName() override;
    // On success imagesInMemory is 0 and imagesOnCard holds the camera's count.
    bool getCameraInfo() override;
    // Adds one record per card image, in directory order; needs getCameraInfo's count first.
    bool getImageList() override;

    static constexpr const char* cardDirectory = "\\PCCARD\\DCIMAGES\\";
};
