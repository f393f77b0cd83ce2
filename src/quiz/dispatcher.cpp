#include "quiz/dispatcher.h"

#include <optional>
#include <string>

#include "console/console.h"
#include "questions/bus_question.h"
#include "questions/line_question.h"
#include "questions/points_question.h"
#include "questions/text_routines.h"
#include "questions/trivia.h"
#include "quiz/program.h"
#include "quiz/score_line.h"
#include "runtime/stop.h"

namespace {

// Ends the quiz: the line at the cursor, the cursor shown, then the exit procedure.
[[noreturn]] void all_for_today(Console& c) {
  WriteLn(c, "that's all for today!");
  c.platform->announce("that's all for today!");
  theCursor(c, true);
  halt(0);
}

// Lets the generator of the drawn kind (1..12) try to make a question.
std::optional<Question> run_generator(Program& p, uint8_t choice) {
  const answered_history h = answered(p.quiz.HISTORY_ARRAY, p.quiz.NO_QUESTIONS_ASKED);
  if (choice <= 4) return ask_line(p.transit, h, p.rng, 1);
  if (choice <= 6) return ask_if_bus(p.transit, h, p.rng, 2);
  if (choice <= 10) return ask_points(p.transit, h, p.rng, 3);
  return ask_other(p.quiz.trivia, p.rng, 4);
}

// Clears the question area, refreshes the status line if needed, shows question and choices.
void draw_question(Program& p, const std::string& question_string) {
  Console& c = p.console;
  Quiz& q = p.quiz;
  Window(c, 1, 18, 80, 25);
  ClrScr(c);
  Window(c, 1, 1, 80, 25);

  GotoXY(c, 55, 3);
  std::string words;
  if (!q.last_correct) {  // after a right answer the loop's own status line stays
    ClrEol(c);
    write_score(c, q);
    words = score_text(q) + ". ";
  }
  q.last_correct = false;
  q.question_words = question_string;

  GotoXY(c, 2, 19);
  TextColor(c, 15);
  WriteLn(c, question_string);

  for (q.x = 1; q.x <= q.numchoice && q.x <= 6; ++q.x) {
    // Rows 21 to 25 take five choices; a sixth shares row 25 further right.
    const int row = q.x <= 5 ? 20 + q.x : 25;
    GotoXY(c, q.x <= 5 ? 10 : 45, row);
    Write(c, static_cast<char>('0' + q.x));
    Write(c, "  ");
    Write(c, cap(q.answers[q.x]));
    if (row < 25) WriteLn(c);  // a line end on the last row would scroll the screen
    std::string said = cap(q.answers[q.x]);
    said.erase(said.find_last_not_of(' ') + 1);  // "True " is said "True"
    q.question_words.append(" ").append(std::to_string(q.x)).append(": ").append(said).append(".");
  }
  c.platform->announce(words + q.question_words);
}

}  // namespace

// Copies the question into the quiz's question variables and writes its history entry.
void take_question(Quiz& q, const Question& made) {
  q.answers = made.answers;
  q.correct = made.correct;
  q.secondcorrect = made.secondcorrect;
  q.thirdcorrect = made.thirdcorrect;
  q.numchoice = made.numberchoice;
  const bool trivia = made.statement >= 1 && made.statement <= 20;
  const int k = q.NO_QUESTIONS_ASKED + 1;
  if (k >= 1 && k < static_cast<int>(q.HISTORY_ARRAY.size())) {
    history_record_type& entry = q.HISTORY_ARRAY[static_cast<size_t>(k)];
    if (trivia)
      entry.question_type = made.entry.question_type;  // a statement names no stop
    else
      entry = made.entry;
  }
  if (trivia) q.trivia.other[made.statement].clear();  // asked once per run, answered or not
}

// Draws kinds at random until a generator makes a question, within the limits, and shows it.
void ask_question(Program& p) {
  Console& c = p.console;
  Quiz& q = p.quiz;
  if (q.NO_QUESTIONS_ASKED >= 299) all_for_today(c);

  std::optional<Question> made;
  q.x = 1;
  for (;;) {
    const uint8_t choice = static_cast<uint8_t>(Random(p.rng, 12) + 1);
    made = run_generator(p, choice);
    const bool nogood = !made;
    if (choice >= 11 && nogood) continue;  // a used-up trivia table costs no attempt

    TextColor(c, 15);
    TextBackground(c, p.palette.bbblue);
    if (!nogood) break;
    if (q.x == 20) all_for_today(c);
    ++q.x;
  }
  take_question(q, *made);
  draw_question(p, made->question_string);
}
