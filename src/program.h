#pragma once
// The whole state of one run, owned by main and passed to every routine that reads it, so a
// test can build a fresh quiz on the virtual platform.
#include <cstdint>
#include <functional>
#include <random>

#include "config/palette.h"
#include "console/console.h"
#include "quiz/quiz_state.h"
#include "transit/trailer_layout.h"
#include "transit/transit_state.h"

// The one random sequence of the run. Tests may replace the draws with their own.
struct Randomizer {
  std::mt19937 engine{0};
  std::function<int(int)> scripted;  // when set, gives Random(n) instead of the engine
};

struct Program {
  Console console;
  Palette palette;
  config_record config_rec;
  Quiz quiz;
  Transit transit;
  ExitState exit;
  Randomizer rng;
};

// A uniformly random whole number from 0 to n - 1 (0 when n < 1).
inline int Random(Program& p, int n) {
  if (n < 1) return 0;
  if (p.rng.scripted) return p.rng.scripted(n);
  return std::uniform_int_distribution<int>(0, n - 1)(p.rng.engine);
}

inline void Randomize(Program& p, uint32_t seed) { p.rng.engine.seed(seed); }
