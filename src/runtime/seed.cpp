/*
 * Reads a decimal seed digit by digit, checking the bound each time so the 64-bit value cannot
 * overflow.
 */
#include "runtime/seed.h"

std::optional<uint32_t> parse_seed(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(ch - '0');
    if (value > largest_seed) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}
