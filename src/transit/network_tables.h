#pragma once
// The eight lines of the rapid-transit network, each an ordered list of stop names.
#include <string>

#include "transit/transit_state.h"

// Fills systm (allocating it if needed) and lengthoflyne.
void build_network_tables(Transit& t);

// The name of stop `stop` of line `line` (1..8, 1..lengthoflyne); empty outside the tables.
inline const std::string& systm_name(const Transit& t, int line, int stop) {
  static const std::string none;
  if (!t.systm || line < 1 || line > nolynes || stop < 1 || stop > stop_slots) return none;
  return (*t.systm)[line][stop];
}
