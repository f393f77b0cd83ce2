#pragma once
// A quiz's seed as the player writes it: --seed N on the command line, ?seed=N on the page.
#include <cstdint>
#include <optional>
#include <string_view>

// The largest seed; every seed from 0 to this one starts a quiz of its own.
inline constexpr uint32_t largest_seed = UINT32_MAX;

// The seed that text writes in decimal digits alone (no sign, no spaces), or nothing when it is
// not one or is above largest_seed.
std::optional<uint32_t> parse_seed(std::string_view text);
