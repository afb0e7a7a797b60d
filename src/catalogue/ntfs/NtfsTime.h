#pragma once

#include "base/DosDateTime.h"
#include "catalogue/LocalTimeCache.h"

#include <cstdint>

namespace morvane {

// An NTFS time (100-ns ticks since 1601, UTC) as a local DOS date-time. A time in 2030 or later
// (local) gives `now`; a time that cannot be converted gives 0.
DosDateTime ntfsDosDateTime(uint64_t fileTime, DosDateTime now, LocalTimeCache* cache = nullptr);

}  // namespace morvane
