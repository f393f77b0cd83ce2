/*
 * Converts between strings and length-prefixed fields of capacity + 1 bytes.
 */
#include "transit/trailer_layout.h"

#include <algorithm>
#include <cstring>

std::string get_pstring(const uint8_t* p, int capacity) {
  const int n = std::min<int>(p[0], capacity);
  return std::string(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(n));
}

void put_pstring(uint8_t* p, int capacity, std::string_view s) {
  const size_t n = std::min(s.size(), static_cast<size_t>(capacity));
  p[0] = static_cast<uint8_t>(n);
  // Clearing first leaves no stale bytes: "ab" at capacity 4 becomes 2, a, b, 0, 0.
  std::memset(p + 1, 0, static_cast<size_t>(capacity));
  std::memcpy(p + 1, s.data(), n);
}
