/*
 * Maps station names to their line and stop by walking the network tables once, on first use, and
 * turns such a pair back into its name.
 */
#include "subway_index.h"

#include "transit/network_lines.h"

namespace pack {

const std::map<std::string, SubwayStop>& subway_stops() {
  static const std::map<std::string, SubwayStop> index = [] {
    std::map<std::string, SubwayStop> m;
    // Lines are walked upwards, so a later line overwrites an earlier entry.
    for (int line = 1; line <= nolynes; ++line)
      for (int stop = 1; stop <= stops_on_line(line); ++stop)
        m[subway_name(line, stop)] = {line, stop};
    return m;
  }();
  return index;
}

std::string subway_name(int lyne, int stop) {
  if (lyne < 1 || lyne > nolynes || stop < 1 || stop > stops_on_line(lyne)) return "";
  return std::string(network_lines[static_cast<size_t>(lyne - 1)][static_cast<size_t>(stop - 1)]);
}

}  // namespace pack
