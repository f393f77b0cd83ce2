/*
 * Turns one reading of the realtime clock into local time-of-day fields.
 */
#include "console/wall_clock.h"

#include <ctime>

// The last field is hundredths, truncated: 987'654'321 ns gives 98.
TimeOfDay local_time_of_day() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return TimeOfDay{static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                   static_cast<uint16_t>(local.tm_sec),
                   static_cast<uint16_t>(ts.tv_nsec / 10'000'000)};
}
