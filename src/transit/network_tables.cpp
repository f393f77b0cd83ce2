/*
 * Copies the fixed table into the run's 1-based strings, writing all 33 slots so that a repeated
 * call leaves no old name behind.
 */
#include "transit/network_tables.h"

#include "transit/network_lines.h"

void build_network_tables(Transit& t) {
  if (!t.systm) t.systm = std::make_unique<stopsystm>();
  for (int line = 1; line <= nolynes; ++line) {
    stopnames& names = (*t.systm)[line];
    for (int slot = 1; slot <= stop_slots; ++slot)
      names[slot] = network_lines[static_cast<size_t>(line - 1)][static_cast<size_t>(slot - 1)];
    t.lengthoflyne[line] = static_cast<int16_t>(stops_on_line(line));
  }
}
