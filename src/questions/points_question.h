#pragma once
// At which stop a point of interest lies.
#include <cstdint>
#include <optional>

#include "questions/history.h"
#include "questions/question.h"
#include "runtime/random.h"
#include "transit/transit_state.h"

// The question of kind question_type (3), read through t's handle brix, or nothing when 50
// draws gave points asked before or 300 attempts found no four different choices.
std::optional<Question> ask_points(Transit& t, const answered_history& h, Randomizer& rng,
                                   uint8_t question_type);
