#pragma once

#include "CameraModel.h"
#include "Faults.h"
#include "ImageStore.h"
#include "Options.h"

#include <memory>
#include <string>

namespace camsim {

// The camera side for `model` ("dc210", "dc120", "dc25", or a Quill family name); nullptr for
// any other name.
std::unique_ptr<CameraModel> makeModel(const std::string& model, ImageStore& store,
                                       const Faults& faults);

// Opens the pty, prints the slave path as the first line on stdout, and plays the camera until
// `stopFd` becomes readable. Returns the process exit code.
int runSimulator(const Options& options, int stopFd);

} // namespace camsim
