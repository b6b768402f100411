#pragma once

// The Kodak DC25: an even-parity line, no card commands and no directory. Pictures are asked
// for by number, each with its own information reply; card pictures carry 500 + the camera's
// number in their records, memory pictures the camera's number. It has an 80 x 60 colour
// thumbnail of its own and deletes nothing.

#include "KodakCamera.h"

class DC25Camera : public KodakCamera {
public:
    explicit DC25Camera(MainWindowServices* mainWindow);
    ~DC25Camera() override;

    // Opens at 9600 bit/s whatever speed is asked for, then sets 8 data bits, even parity,
    // 1 stop bit. On a failed line control the port stays open for the caller to close.
    bool openPort(std::uint32_t speed) override;
    // The camera has no card commands: these only set and clear cardOpen.
    bool openCard() override;
    bool closeCard() override;
    std::string typeName() override;
    // On success imagesInMemory and imagesOnCard hold the camera's counts.
    bool getCameraInfo() override;
    // Adds one record per picture, the card's first, then internal memory's; needs
    // getCameraInfo's counts first. Records added before a failure stay.
    bool getImageList() override;
    // The 80 x 60 thumbnail, centred in the record's 96 x 72 one; the border is left as it was.
    bool getColourThumbnail(std::uint32_t objectNumber) override;
    // The DC25 cannot delete: always false, nothing sent.
    bool deleteImage(std::uint32_t objectNumber) override;

    static constexpr std::uint32_t cardNumberBase = 500;
};
