#include "catalogue/ntfs/NtfsReader.h"

namespace morvane {

bool ReadNtfsVolume(DriveLoad&, const std::string&, std::string* error) {
  if (error) *error = "not yet";
  return false;
}

}  // namespace morvane
