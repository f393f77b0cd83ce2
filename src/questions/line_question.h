#pragma once
// Which line a stop is on, or whether a stop is a commuter-rail stop.
#include <cstdint>
#include <optional>

#include "questions/history.h"
#include "questions/question.h"
#include "runtime/random.h"
#include "transit/transit_state.h"

// The question of kind question_type (1), or nothing when 100 attempts all drew repeats.
std::optional<Question> ask_line(Transit& t, const answered_history& h, Randomizer& rng,
                                 uint8_t question_type);
