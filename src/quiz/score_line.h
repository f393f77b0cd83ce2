#pragma once
// The score as the status line shows it.
#include <string>

#include "console/console.h"
#include "quiz/quiz_state.h"

// "Correct: n out of m".
std::string score_text(const Quiz& q);
// Writes "Correct: n out of m" at the cursor and ends the line.
void write_score(Console& c, const Quiz& q);
