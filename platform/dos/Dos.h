#pragma once
// The Control Program services, one include for code written against them.

#include "DosDevice.h"
#include "DosDeviceDouble.h"
#include "DosErrors.h"
#include "DosFiles.h"
#include "DosSession.h"
#include "DosSystem.h"
#include "DosTypes.h"
