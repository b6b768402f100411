// Stand-ins that let the camera link link before the request dispatcher, the .KDC converter and
// the Kodak image operations arrive; each is deleted when the real one lands.

#include "Camera.h"
#include "KodakCamera.h"

bool KodakCamera::convertKdcFile(const std::string&, std::uint32_t) {
    return false;
}

bool KodakCamera::getColourThumbnail(std::uint32_t) {
    return false;
}

bool KodakCamera::getGrayscaleThumbnail(std::uint32_t) {
    return false;
}

bool KodakCamera::transferImage(std::uint32_t) {
    return false;
}

bool KodakCamera::deleteImage(std::uint32_t) {
    return false;
}
