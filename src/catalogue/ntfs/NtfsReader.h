#pragma once

#include "catalogue/DriveLoad.h"

#include <string>

namespace morvane {

// Reads the master file table of the NTFS volume on `device` (a block device or an image file)
// into the drive slot of `load`: records from the highest in use down to 16, free records skipped
// by the $MFT bitmap. False, with the reason in *error, when the volume cannot be opened or its
// boot sector or $MFT record is not usable; the drive's tables are then left untouched.
bool ReadNtfsVolume(DriveLoad& load, const std::string& device, std::string* error);

}  // namespace morvane
