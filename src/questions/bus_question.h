#pragma once
// Whether a stop is served by both the subway and a bus.
#include <cstdint>
#include <optional>

#include "questions/history.h"
#include "questions/question.h"
#include "runtime/random.h"
#include "transit/transit_state.h"

// The question of kind question_type (2), or nothing when 50 attempts all drew repeats.
std::optional<Question> ask_if_bus(Transit& t, const answered_history& h, Randomizer& rng,
                                   uint8_t question_type);
