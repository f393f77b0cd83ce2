#include "subway_index.h"

#include "transit/network_tables.h"

namespace pack {

namespace {

// The network tables, built once.
const Transit& tables() {
  static Transit t;
  static const bool built = (build_network_tables(t), true);
  (void)built;
  return t;
}

}  // namespace

const std::map<std::string, SubwayStop>& subway_stops() {
  static const std::map<std::string, SubwayStop> index = [] {
    std::map<std::string, SubwayStop> m;
    const Transit& t = tables();
    for (int line = 1; line <= nolynes; ++line)
      for (int stop = 1; stop <= t.lengthoflyne[line]; ++stop)
        m[systm_name(t, line, stop)] = {line, stop};
    return m;
  }();
  return index;
}

std::string subway_name(int lyne, int stop) {
  const Transit& t = tables();
  if (lyne < 1 || lyne > nolynes || stop < 1 || stop > t.lengthoflyne[lyne]) return "";
  return systm_name(t, lyne, stop);
}

}  // namespace pack
