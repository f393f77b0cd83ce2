#pragma once
// The one random sequence of the run, seeded from the clock at start-up. Tests may replace the
// draws with their own.
#include <cstdint>
#include <functional>
#include <random>

struct Randomizer {
  std::mt19937 engine{0};
  std::function<int(int)> scripted;  // when set, gives Random(n) instead of the engine
};

// A uniformly random whole number from 0 to n - 1 (0 when n < 1).
inline int Random(Randomizer& r, int n) {
  if (n < 1) return 0;
  if (r.scripted) return r.scripted(n);
  return std::uniform_int_distribution<int>(0, n - 1)(r.engine);
}

inline void Randomize(Randomizer& r, uint32_t seed) { r.engine.seed(seed); }
