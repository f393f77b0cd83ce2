/*
 * Words the score once, for screen and announcements alike.
 */
#include "quiz/score_line.h"

std::string score_text(const Quiz& q) {
  std::string text = "Correct: ";
  text.append(std::to_string(q.no_correct)).append(" out of ");
  // Excludes the question still awaiting its answer.
  return text.append(std::to_string(q.NO_QUESTIONS_ASKED));
}

void write_score(Console& c, const Quiz& q) {
  Write(c, score_text(q));
  WriteLn(c);
}
