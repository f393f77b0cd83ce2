#pragma once
// The quiz's own state: the trivia table, the question variables, the history and the score.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "questions/history.h"
#include "questions/trivia.h"

struct Program;

struct Quiz {
  trivia_table trivia;  // the statements not yet asked

  // The current question, 1..6 (slot 0 unused).
  std::array<std::string, 7> answers{};
  uint8_t correct = 0, secondcorrect = 0, thirdcorrect = 0;
  uint8_t numchoice = 0;
  // The question and its numbered choices, as a screen reader says them.
  std::string question_words;

  char ch = 0;
  std::string answer;
  uint8_t ans_no = 0;
  bool last_correct = false;
  bool just_had_configuration = false;

  history_array HISTORY_ARRAY{};  // 1..300
  uint16_t no_correct = 0;
  int16_t NO_QUESTIONS_ASKED = 0;

  uint8_t x = 0;  // the dispatcher's attempt counter, then the choice being drawn
};

// The exit-handler chain and what the exit procedure needs.
using ExitProc = std::function<void(Program&)>;
struct ExitState {
  ExitProc exit_proc;       // the handler in force; main runs the chain until it is empty
  ExitProc save_exit_proc;  // the handler in force before Myexit
  uint8_t savetextattr = 0;
};
