#pragma once
// The time of day as the machine's clock and time zone give it, for the platforms.
#include "console/platform.h"

TimeOfDay local_time_of_day();
