#pragma once

#include "base/DosDateTime.h"

#include <ctime>

namespace morvane {

// localtime_r costs a lock and a time-zone check per call; a walk meets the same hours again
// and again. Cached per UTC hour, used only where the zone's offset is whole hours.
class LocalTimeCache {
public:
  LocalDateTime local(time_t t) {
    time_t hour = t - ((t % 3600) + 3600) % 3600;
    if (hour != hour_) {
      hour_ = hour;
      base_ = localDateTimeOf(hour);
    }
    if (base_.minute != 0 || base_.second != 0) return localDateTimeOf(t);
    LocalDateTime l = base_;
    auto rem = static_cast<int>(t - hour);
    l.minute = rem / 60;
    l.second = rem % 60;
    return l;
  }
  DosDateTime dos(time_t t) { return packDosDateTime(local(t)); }

private:
  time_t hour_ = -1;
  LocalDateTime base_;
};

}  // namespace morvane
