#pragma once
// The whole state of one run, owned by main and passed to every routine that reads it, so a
// test can build a fresh quiz on the virtual platform.
#include <cstdint>
#include <optional>

#include "config/colour_record.h"
#include "config/palette.h"
#include "console/console.h"
#include "quiz/quiz_state.h"
#include "runtime/random.h"
#include "transit/trailer_layout.h"
#include "transit/transit_state.h"

struct Program {
  Console console;
  Palette palette;
  config_record config_rec;
  ColourFile colour_file;  // the file config_rec lives in
  Quiz quiz;
  Transit transit;
  ExitState exit;
  Randomizer rng;  // the questions' draws
  // The pictures' draws (the screen saver, the reward's stop): apart from the questions', so a
  // seed's questions stay the same however long the player idles and in either colour setting.
  Randomizer pictures;
  // The quiz's seed: given before start-up, the same quiz again; otherwise start-up takes one
  // from the clock and keeps it here, so the quiz can be named.
  std::optional<uint32_t> seed;
};
