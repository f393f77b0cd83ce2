#pragma once
// The twenty trivia statements and their generator.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "questions/question.h"
#include "runtime/random.h"

struct trivia_table {
  std::array<std::string, 21> other{};  // the statements, 1..20 (slot 0 unused); emptied once used
  std::array<uint8_t, 21> otherans{};   // the number of the right choice of each
};

// Fills the twenty statements and their right choices.
void fill_trivia_table(trivia_table& table);
// A statement not yet used, drawn at random, as a question of kind question_type (4); its row
// is in the question's statement. Nothing when none is left or 50 draws missed them.
std::optional<Question> ask_other(const trivia_table& table, Randomizer& rng,
                                  uint8_t question_type);
