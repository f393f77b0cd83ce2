#pragma once
// What a generator makes: one question with its choices, its right keys and its history entry.
#include <array>
#include <cstdint>
#include <string>

#include "questions/history.h"

struct Question {
  std::string question_string;
  std::array<std::string, 7> answers{};  // 1..numberchoice, stored as the generator likes
  uint8_t numberchoice = 0;
  uint8_t correct = 0;        // the right choice, echoed after a right answer
  uint8_t secondcorrect = 0;  // further right choices; 0 = none
  uint8_t thirdcorrect = 0;
  history_record_type entry;  // for entry NO_QUESTIONS_ASKED + 1 (trivia: only its kind)
  uint8_t statement = 0;      // a trivia question: the row it asks, used up once asked; else 0
};
