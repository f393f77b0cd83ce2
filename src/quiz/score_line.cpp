#include "quiz/score_line.h"

void write_score(Console& c, const Quiz& q) {
  Write(c, "Correct: ");
  Write(c, static_cast<long>(q.no_correct));
  Write(c, " out of ");
  Write(c, static_cast<long>(q.NO_QUESTIONS_ASKED));
  WriteLn(c);
}
