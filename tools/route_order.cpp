#include "route_order.h"

#include <tuple>

namespace pack {

namespace {

struct RouteKey {
  std::string_view letters;
  unsigned long number = 0;
  size_t digits = 0;
  std::string_view rest;
};

// Splits a route number into its leading letters, its number and the rest.
RouteKey key_of(std::string_view s) {
  RouteKey k;
  size_t i = 0;
  while (i < s.size() && !(s[i] >= '0' && s[i] <= '9')) ++i;
  k.letters = s.substr(0, i);
  const size_t start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    k.number = k.number * 10 + static_cast<unsigned long>(s[i++] - '0');
  k.digits = i - start;
  k.rest = s.substr(i);
  return k;
}

}  // namespace

bool route_before(std::string_view a, std::string_view b) {
  const RouteKey ka = key_of(a), kb = key_of(b);
  // The digit count breaks ties such as "01" and "1", so that the order is total.
  return std::tie(ka.letters, ka.number, ka.digits, ka.rest) <
         std::tie(kb.letters, kb.number, kb.digits, kb.rest);
}

}  // namespace pack
