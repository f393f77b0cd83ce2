#pragma once
// The one random sequence of the run, seeded from the clock at start-up or from the seed the
// player gives. Tests may replace the draws with their own.
#include <cstdint>
#include <functional>
#include <random>

struct Randomizer {
  std::mt19937 engine{0};
  std::function<int(int)> scripted;  // when set, gives Random(n) instead of the engine
};

// A uniformly random whole number from 0 to n - 1 (0 when n < 1). Worked out here rather than
// by a standard distribution, whose draws each standard library makes its own way: so one seed
// gives one quiz in the terminal and on the page. Draws above the last whole multiple of n are
// drawn again, which keeps every number equally likely.
inline int Random(Randomizer& r, int n) {
  if (n < 1) return 0;
  if (r.scripted) return r.scripted(n);
  const auto range = static_cast<uint32_t>(n);
  const uint32_t limit = UINT32_MAX - (UINT32_MAX % range + 1) % range;
  uint32_t draw = 0;
  do {
    draw = static_cast<uint32_t>(r.engine());
  } while (draw > limit);
  return static_cast<int>(draw % range);
}

inline void Randomize(Randomizer& r, uint32_t seed) { r.engine.seed(seed); }
