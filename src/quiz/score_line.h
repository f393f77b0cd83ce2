#pragma once
// The score as the status line shows it.
#include "console/console.h"
#include "quiz/quiz_state.h"

// Writes "Correct: n out of m" at the cursor and ends the line.
void write_score(Console& c, const Quiz& q);
