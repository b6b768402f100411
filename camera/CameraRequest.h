#pragma once

// The ids of the requests posted to the camera object window. Image requests carry the record's
// objectNumber as their second parameter, connect and disconnect carry 0. 1004 and 1005 are
// executed as requests that do nothing.

enum CameraRequest : unsigned long {
    grayscaleThumbnailRequest = 1000,
    colourThumbnailRequest = 1001,
    transferRequest = 1002,
    deleteRequest = 1003,
    connectRequest = 1006,
    disconnectRequest = 1007,
};

inline constexpr unsigned long firstCameraRequest = grayscaleThumbnailRequest;
inline constexpr unsigned long lastCameraRequest = disconnectRequest;
