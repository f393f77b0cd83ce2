/*
 * Holds the stop names of the eight lines as fixed text and works out each line's length from
 * them. Branches that share a trunk repeat its stops in full, so every row can be read without
 * looking at another. Rows with fewer than 33 names end in empty views, which is how stops_on_line
 * finds where a line stops. A name's place in its row is also its stop number: bus-stop records in
 * the trailer store line and stop numbers that get_name looks up here by way of systm, so
 * inserting, removing or reordering a name changes what those records mean.
 */
#include "transit/network_lines.h"

// clang-format off
const std::array<std::array<std::string_view, stop_slots>, nolynes> network_lines = {{
    // 1: Green Line, E branch
    {"lechmere", "science park", "north station", "haymarket", "government center", "park street",
     "boylston", "arlington", "copley", "prudential", "symphony", "northeastern", "museum",
     "longwood avenue", "brigham circle", "fenwood road", "south huntington", "back of the hill",
     "heath street"},
    // 2: Green Line, B branch
    {"lechmere", "science park", "north station", "haymarket", "government center", "park street",
     "boylston", "arlington", "copley", "hynes convention ctr/ica", "kenmore", "blandford street",
     "bu east", "bu central", "bu west", "st paul-buick street", "pleasant", "babcock street",
     "packards corner", "fordham road", "harvard avenue", "long avenue", "allston street", "warren",
     "summit avenue", "washington street", "mount hood", "colburne", "wallingford",
     "chestnut hill avenue", "south street", "boston college"},
    // 3: Green Line, C branch
    {"lechmere", "science park", "north station", "haymarket", "government center", "park street",
     "boylston", "arlington", "copley", "hynes convention ctr/ica", "kenmore", "st marys street",
     "hawes", "kent", "st paul", "coolidge corner", "summit ave brookine", "brandon hall",
     "fairbanks", "washington square", "tappan", "dean", "englewood", "cleveland circle"},
    // 4: Green Line, D branch
    {"lechmere", "science park", "north station", "haymarket", "government center", "park street",
     "boylston", "arlington", "copley", "hynes convention ctr/ica", "kenmore", "fenway", "longwood",
     "brookline village", "brookline hills", "beaconsfield", "reservoir", "chestnut hill",
     "newton center", "newton highlands", "eliot", "waban", "woodland", "riverside"},
    // 5: Red Line, Ashmont branch
    {"alewife", "davis", "porter", "harvard", "central", "kendall", "charles", "park street",
     "downtown crossing", "south station", "broadway", "andrew", "jfk/umass", "savin hill",
     "fields corner", "shawmut", "ashmont", "mattapan"},
    // 6: Red Line, Braintree branch
    {"alewife", "davis", "porter", "harvard", "central", "kendall", "charles", "park street",
     "downtown crossing", "south station", "broadway", "andrew", "jfk/umass", "north quincy",
     "wollaston", "quincy center", "quincy adams", "braintree"},
    // 7: Orange Line
    {"oak grove", "malden center", "wellington", "sullivan square", "community college",
     "north station", "haymarket", "state", "downtown crossing", "chinatown", "ne medical center",
     "back bay", "massachusetts avenue", "ruggles", "roxbury crossing", "jackson square",
     "stony brook", "green street", "forest hills"},
    // 8: Blue Line
    {"wonderland", "revere beach", "beachmont", "suffolk downs", "orient heights", "wood island",
     "airport", "maverick", "aquarium", "state", "government center", "bowdoin"},
}};
// clang-format on

int stops_on_line(int line) {
  // Any other number gives 0 stops, and the check keeps line - 1 inside the table.
  if (line < 1 || line > nolynes) return 0;
  const auto& stops = network_lines[static_cast<size_t>(line - 1)];
  int count = 0;
  for (int slot = 1; slot <= stop_slots; ++slot)
    if (!stops[static_cast<size_t>(slot - 1)].empty()) count = slot;
  return count;
}
