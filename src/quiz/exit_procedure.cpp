#include "quiz/exit_procedure.h"

#include <string>

#include "console/console.h"
#include "quiz/program.h"

namespace {

// The whole percentage of right answers, truncated; exact, so 29 of 100 is 29.
long score_percent(uint16_t no_correct, int16_t asked) { return (100L * no_correct) / asked; }

}  // namespace

// Replaces the quiz screen with the score box, closes the data files and hands the console back.
void Myexit(Program& p) {
  Console& c = p.console;
  c.TextAttr = p.exit.savetextattr;
  Window(c, 1, 1, 80, 25);
  ClrScr(c);

  TextColor(c, 15);
  if (p.palette.color) TextBackground(c, 2);
  Window(c, 30, 8, 62, 13);
  ClrScr(c);

  Window(c, 1, 1, 80, 25);
  GotoXY(c, 36, 10);
  WriteLn(c, "Zarnip");
  GotoXY(c, 36, 12);
  long percent = 0;
  if (p.quiz.NO_QUESTIONS_ASKED == 0) {
    WriteLn(c, "Your score is 0 Percent");
  } else {
    percent = score_percent(p.quiz.no_correct, p.quiz.NO_QUESTIONS_ASKED);
    Write(c, "Your score is ");
    Write(c, percent);
    WriteLn(c, " Percent");
  }
  c.platform->announce("Zarnip. Your score is " + std::to_string(percent) + " Percent.");

  c.TextAttr = p.exit.savetextattr;
  Window(c, 1, 1, 80, 25);

  p.exit.exit_proc = p.exit.save_exit_proc;

  // Errors while closing are of no interest any more; a file never opened is skipped.
  file_close(p.transit.brix);
  file_close(p.transit.extra_bus_file);
  p.colour_file.loaded = LoadedFile{};  // no save follows

  theCursor(c, true);
  GotoXY(c, 1, 14);
  present(c);
}
