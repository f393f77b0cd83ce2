#include "quiz/quiz_loop.h"

#include <exception>
#include <new>
#include <string>

#include "console/console.h"
#include "questions/trivia.h"
#include "quiz/colour_setting.h"
#include "quiz/dispatcher.h"
#include "quiz/program.h"
#include "quiz/score_line.h"
#include "quiz/startup.h"
#include "runtime/stop.h"
#include "runtime/version.h"
#include "screens/reward_animation.h"
#include "screens/screen_saver.h"

namespace {

constexpr char escape_key = 27;

// Waits for a digit from 1 to numchoice; Escape ends the quiz and "S" opens the configuration.
void read_answer_key(Program& p) {
  Console& c = p.console;
  Quiz& q = p.quiz;
  const char last_choice = static_cast<char>('0' + q.numchoice);
  std::string keys;
  for (char digit = '1'; digit <= last_choice && digit <= '9'; ++digit) keys += digit;
  keys += "S\x1b";
  for (;;) {
    c.platform->offer_keys(keys);
    q.just_had_configuration = false;
    q.ch = rreadkey(p.console, p.palette, p.pictures);
    if (q.ch == 0) {  // an extended key: drop its second code, it is never an answer
      ReadKey(c);
      q.ch = ' ';
    }
    if (q.ch == escape_key) {
      theCursor(c, true);
      halt(0);
    }
    q.just_had_configuration = q.ch == 'S' || q.ch == 's';
    if (q.just_had_configuration) {
      update_configuration(p);
      c.platform->announce(q.question_words);  // the question is back
    }
    const bool in_choice_list = q.ch >= '1' && q.ch <= last_choice;
    if (in_choice_list && !q.just_had_configuration) return;
  }
}

// The echo at row 25, the fresh status line in the reward colours, then the animation.
void reward_right_answer(Program& p) {
  Console& c = p.console;
  Quiz& q = p.quiz;
  ++q.no_correct;
  GotoXY(c, 2, 25);
  TextColor(c, 0);
  TextBackground(c, 15);
  Write(c, q.answers[q.correct]);
  Write(c, " is correct!");
  TextColor(c, 15);
  TextBackground(c, p.palette.color ? p.palette.Ggreen : 0);
  GotoXY(c, 55, 3);
  ClrEol(c);
  write_score(c, q);
  c.platform->announce(q.answers[q.correct] + " is correct! " + score_text(q) + ".");
  q.last_correct = true;
  TextBackground(c, p.palette.bbblue);
  subway_car(p.console, p.palette, p.pictures);
}

// Writes the run-time error report at the cursor the exit procedure left.
void report_runtime_error(Program& p, int number) {
  WriteLn(p.console, "Runtime error " + std::to_string(number));
  p.console.platform->announce("Runtime error " + std::to_string(number));
  present(p.console);
}

}  // namespace

// The title bar, the black band above the title card and the empty question area.
void draw_fixed_layout(Program& p) {
  Console& c = p.console;
  TextColor(c, 15);
  TextBackground(c, 0);
  Window(c, 1, 1, 80, 6);
  ClrScr(c);
  TextColor(c, 15);
  Write(c, std::string("Zarnip ") + zarnip_version + "   A Boston Transit Quiz    ");
  TextColor(c, 0);
  TextBackground(c, 15);
  Write(c, "\"S\"=set color");
  TextColor(c, p.palette.Yelloww);
  TextBackground(c, 0);
  WriteLn(c, "    Escape to Exit");
  Window(c, 1, 1, 80, 25);
  TextColor(c, 15);
  TextBackground(c, p.palette.bbblue);
  Window(c, 1, 18, 80, 25);
  ClrScr(c);
  Window(c, 1, 1, 80, 25);
  GotoXY(c, 30, 24);
}

// One question: ask it, wait for an accepted key, count, judge and reward the answer.
void question_cycle(Program& p) {
  Console& c = p.console;
  Quiz& q = p.quiz;
  q.correct = q.secondcorrect = q.thirdcorrect = 0;
  while (KeyPressed(c)) ReadKey(c);  // keys typed during the last animation are lost
  ask_question(p);
  read_answer_key(p);

  ++q.NO_QUESTIONS_ASKED;  // counted before it is judged
  q.answer = std::string(1, q.ch);
  q.ans_no = static_cast<uint8_t>(q.ch - '0');

  TextBackground(c, 0);
  Window(c, 1, 2, 80, 5);
  ClrScr(c);
  TextBackground(c, p.palette.bbblue);
  Window(c, 1, 1, 80, 25);

  if (q.ans_no == q.correct || q.ans_no == q.secondcorrect || q.ans_no == q.thirdcorrect)
    reward_right_answer(p);
  else
    q.last_correct = false;
}

// Runs the chain: each handler is taken out before it runs, and may reinstate an earlier one.
void run_exit_handlers(Program& p) {
  while (p.exit.exit_proc) {
    ExitProc handler = std::move(p.exit.exit_proc);
    p.exit.exit_proc = nullptr;
    try {
      handler(p);
    } catch (...) {
      // Leaving must go on whatever one handler met.
    }
  }
}

// The main program: start-up, the layout, then questions until something stops the program;
// every way out runs the exit handlers and gives the exit code.
int run_zarnip(Program& p) {
  int code = 0;
  int runtime_error = 0;
  std::exception_ptr unexpected;
  try {
    fill_trivia_table(p.quiz.trivia);
    theCursor(p.console, false);
    Initvemo(p);
    p.quiz.last_correct = false;
    draw_fixed_layout(p);
    p.quiz.no_correct = 0;
    p.quiz.NO_QUESTIONS_ASKED = 0;
    for (;;) question_cycle(p);
  } catch (const ProgramStop& stop) {
    code = stop.code;
  } catch (const RuntimeError& error) {
    code = runtime_error = error.number;
  } catch (const std::bad_alloc&) {
    code = runtime_error = result_code::heap_overflow;
  } catch (...) {
    unexpected = std::current_exception();  // still leave through the handlers
  }
  run_exit_handlers(p);
  if (unexpected) std::rethrow_exception(unexpected);
  if (runtime_error != 0) report_runtime_error(p, runtime_error);
  return code;
}
