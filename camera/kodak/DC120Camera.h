#pragma once

// The Kodak DC120: camera information and the directories of its memory card and internal
// memory. It deletes nothing; everything else comes from the Kodak family.

#include "KodakCamera.h"

class DC120Camera : public KodakCamera {
public:
    explicit DC120Camera(MainWindowServices* mainWindow);
    ~DC120Camera() override;

    std::string typeName() override;
    // On success imagesInMemory and imagesOnCard hold the camera's counts.
    bool getCameraInfo() override;
    // Adds one record per image, the card's first, then internal memory's; needs
    // getCameraInfo's counts first.
    bool getImageList() override;
    // The DC120 cannot delete: always false, nothing sent.
    bool deleteImage(std::uint32_t objectNumber) override;

    static constexpr const char* cardDirectory = "\\PCCARD\\DC120IMG\\";
    static constexpr const char* memoryDirectory = "\\MEMORY\\";
};
