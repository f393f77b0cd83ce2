#pragma once
// Where the bus-stop records point for each subway station: one (line, stop) pair per name.
#include <map>
#include <string>

namespace pack {

struct SubwayStop {
  int lyne = 0;
  int stop = 0;
};

// Every distinct name of the network tables, each with the highest line whose list holds it
// and its stop number there ("north station" is line 7 stop 6, "alewife" line 6 stop 1).
const std::map<std::string, SubwayStop>& subway_stops();

// The name of subway stop (lyne, stop), empty outside the tables.
std::string subway_name(int lyne, int stop);

}  // namespace pack
