#include "quiz/dispatcher.h"

#include "console/console.h"
#include "questions/bus_question.h"
#include "questions/line_question.h"
#include "questions/points_question.h"
#include "questions/text_routines.h"
#include "questions/trivia.h"
#include "quiz/program.h"
#include "runtime/stop.h"

namespace {

// Ends the quiz: the line at the cursor, the cursor shown, then the exit procedure.
[[noreturn]] void all_for_today(Console& c) {
  WriteLn(c, "that's all for today!");
  theCursor(c, true);
  halt(0);
}

// Lets the generator of the drawn kind try to make a question.
void run_generator(Program& p, Dispatch& d) {
  if (d.choice <= 4)
    ask_line(p, d, 1, d.nogood);
  else if (d.choice <= 6)
    ask_if_bus(p, d, 2, d.nogood);
  else if (d.choice <= 10)
    ask_points(p, d, 3, d.nogood);
  else
    ask_other(p, d, 4, d.nogood);
}

// Clears the question area, refreshes the status line if needed, shows question and choices.
void draw_question(Program& p, const Dispatch& d) {
  Console& c = p.console;
  Quiz& q = p.quiz;
  Window(c, 1, 18, 80, 25);
  ClrScr(c);
  Window(c, 1, 1, 80, 25);

  GotoXY(c, 55, 3);
  if (!q.last_correct) {  // after a right answer the loop's own status line stays
    ClrEol(c);
    Write(c, "Correct: ");
    Write(c, static_cast<long>(q.no_correct));
    Write(c, " out of ");
    Write(c, static_cast<long>(q.NO_QUESTIONS_ASKED));
    WriteLn(c);
  }
  q.last_correct = false;

  GotoXY(c, 2, 19);
  TextColor(c, 15);
  WriteLn(c, d.question_string);

  for (q.x = 1; q.x <= d.numberchoice && q.x <= 6; ++q.x) {
    // Rows 21 to 25 take five choices; a sixth shares row 25 further right.
    const int row = q.x <= 5 ? 20 + q.x : 25;
    GotoXY(c, q.x <= 5 ? 10 : 45, row);
    Write(c, static_cast<char>('0' + q.x));
    Write(c, "  ");
    Write(c, cap(q.answers[q.x]));
    if (row < 25) WriteLn(c);  // a line end on the last row would scroll the screen
  }
}

}  // namespace

// Draws kinds at random until a generator makes a question, within the limits, and shows it.
void ask_question(Program& p, uint8_t& correct, uint8_t& numberchoice) {
  Console& c = p.console;
  Quiz& q = p.quiz;
  if (q.NO_QUESTIONS_ASKED >= 299) all_for_today(c);

  Dispatch d{{}, {}, 0, false, correct, numberchoice};
  q.x = 1;
  for (;;) {
    d.nogood = false;
    d.choice = static_cast<uint8_t>(Random(p, 12) + 1);
    run_generator(p, d);
    if (d.choice >= 11 && d.nogood) continue;  // a used-up trivia table costs no attempt

    TextColor(c, 15);
    TextBackground(c, p.palette.bbblue);
    if (!d.nogood) break;
    if (q.x == 20) all_for_today(c);
    ++q.x;
  }
  draw_question(p, d);
}
