#include "quiz/quiz_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "config/config_writer.h"
#include "config/palette.h"
#include "program_ending.h"
#include "questions/trivia.h"
#include "quiz/program.h"
#include "runtime/stop.h"
#include "screen_text.h"
#include "trailer_fixture.h"
#include "transit/network_tables.h"
#include "trivia_fixture.h"
#include "virtual_platform.h"

namespace {

// A quiz with the network tables but no trailer data; every question is a trivia row the test
// picks, so the keys and the screen are known exactly.
struct QuizLoop : ::testing::Test {
  VirtualPlatform v;
  Program p;
  std::deque<int> rows;  // the trivia row of each question

  void SetUp() override {
    p.console.platform = &v;
    fill_trivia_table(p.quiz.trivia);
    build_network_tables(p.transit);
    p.palette.color = true;
    set_palette(p.palette, true);
    p.exit.savetextattr = 0x07;
    p.rng.scripted = [this](int n) {
      if (n == 12) return 10;  // the trivia kind
      if (n == 20) {
        if (rows.empty()) throw std::runtime_error("more questions than scripted");
        const int r = rows.front();
        rows.pop_front();
        return r - 1;
      }
      return 0;
    };
    draw_fixed_layout(p);
  }
  // Runs one question cycle; the stop code if it ended the quiz, else -1.
  int cycle() {
    return stop_code([this] { question_cycle(p); });
  }
  std::string text(int row, int from, int to) const {
    return screen_text(p.console.total_SCREEN, row, from, to);
  }
  // Keys typed once the question is on the screen (keys already waiting are flushed).
  void later(std::string_view keys) { v.type(keys, v.now + 1); }
  void later_code(uint8_t code) { v.type_code(code, v.now + 1); }
  uint8_t attr(int col, int row) const { return cell(p.console.total_SCREEN, col, row).attrib; }
  std::string status() const {
    std::string s = text(3, 55, 80);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

TEST_F(QuizLoop, TheFixedLayoutFramesTheTitleCard) {
  for (int row = 7; row <= 17; ++row)  // the title card's band is left alone
    for (int col = 1; col <= 80; ++col) p.console.total_SCREEN[row - 1][col - 1] = {'#', 0x4E};
  draw_fixed_layout(p);
  EXPECT_EQ(text(1, 1, 80),
            "Zarnip 1.01   A Boston Transit Quiz    \"S\"=set color    Escape to Exit"
            "          ");
  for (int col = 1; col <= 39; ++col) EXPECT_EQ(attr(col, 1), 0x0F) << col;
  for (int col = 40; col <= 52; ++col) EXPECT_EQ(attr(col, 1), 0x70) << col;
  for (int col = 53; col <= 70; ++col) EXPECT_EQ(attr(col, 1), 0x0E) << col;
  EXPECT_EQ(attr(71, 1), 0x0F);
  for (int row = 2; row <= 6; ++row) {
    EXPECT_EQ(text(row, 1, 80), std::string(80, ' '));
    EXPECT_EQ(attr(1, row), 0x0F);
    EXPECT_EQ(attr(80, row), 0x0F);
  }
  EXPECT_EQ(text(12, 1, 3), "###");
  EXPECT_EQ(attr(80, 17), 0x4E);
  for (int row = 18; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(attr(col, row), 0x1F);
  EXPECT_EQ(p.console.cursor_column, 30);
  EXPECT_EQ(p.console.cursor_row, 24);

  set_palette(p.palette, false);  // monochrome: the hint in white, the question area black
  draw_fixed_layout(p);
  EXPECT_EQ(attr(53, 1), 0x0F);
  EXPECT_EQ(attr(40, 1), 0x70);
  EXPECT_EQ(attr(40, 20), 0x0F);
}

TEST_F(QuizLoop, TheFirstQuestionShowsAScoreOfNothing) {
  rows = {1};
  later("\x1b");
  EXPECT_EQ(cycle(), 0);
  EXPECT_EQ(status(), "Correct: 0 out of 0");
  EXPECT_EQ(text(19, 2, 45), "The Green Line car graveyard is at Riverside");
}

// Each row answered with its right key: the stored answer echoed and the score on green.
TEST_F(QuizLoop, EachTriviaRowIsRightOnItsKeyAndEchoesTheStoredAnswer) {
  int n = 0;
  for (const TriviaRow& r : trivia_rows()) {
    SCOPED_TRACE(r.row);
    ++n;
    rows = {r.row};
    later(std::to_string(r.right));
    ASSERT_EQ(cycle(), -1);
    const std::string echo = r.right_text() + " is correct!";
    EXPECT_EQ(text(25, 2, 1 + static_cast<int>(echo.size())), echo);
    EXPECT_EQ(text(25, 2 + static_cast<int>(echo.size()), 80), std::string(79 - echo.size(), ' '));
    EXPECT_EQ(attr(2, 25), 0x70);
    EXPECT_EQ(attr(1, 25), 0x1F);
    EXPECT_EQ(status(), "Correct: " + std::to_string(n) + " out of " + std::to_string(n));
    EXPECT_EQ(attr(55, 3), 0x2F);
    EXPECT_EQ(attr(80, 3), 0x2F);
    EXPECT_TRUE(p.quiz.last_correct);
  }
}

TEST_F(QuizLoop, AWrongAnswerWipesTheScoreUntilTheNextQuestionRedrawsIt) {
  rows = {19, 3};
  later("2");  // kenmore: wrong
  ASSERT_EQ(cycle(), -1);
  EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 1);
  EXPECT_EQ(p.quiz.no_correct, 0);
  EXPECT_FALSE(p.quiz.last_correct);
  EXPECT_EQ(status(), "");
  for (int row = 2; row <= 5; ++row) EXPECT_EQ(attr(60, row), 0x0F);
  EXPECT_EQ(text(25, 1, 80), std::string(80, ' '));  // no message

  later("\x1b");
  EXPECT_EQ(cycle(), 0);
  EXPECT_EQ(status(), "Correct: 0 out of 1");
  EXPECT_EQ(attr(55, 3), 0x1F);
}

TEST_F(QuizLoop, ARightAnswerKeepsItsGreenScoreUnderTheNextQuestion) {
  rows = {3, 4};
  later("2");
  ASSERT_EQ(cycle(), -1);
  later("\x1b");
  EXPECT_EQ(cycle(), 0);
  EXPECT_EQ(status(), "Correct: 1 out of 1");
  EXPECT_EQ(attr(55, 3), 0x2F);
  EXPECT_EQ(text(19, 2, 56), "Westbound is a sign you always get on the commuter rail");
}

TEST_F(QuizLoop, KeysThatAreNoAnswerAreIgnored) {
  rows = {20};  // four choices
  later("0567");
  later("aZ\x03\r\t ");
  later("\x7f\x08");
  later("3");
  ASSERT_EQ(cycle(), -1);
  EXPECT_TRUE(v.keys.empty());
  EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 1);
  EXPECT_EQ(p.quiz.no_correct, 1);
  EXPECT_EQ(p.quiz.answer, "3");
  EXPECT_EQ(p.quiz.ans_no, 3);

  rows = {9};  // two choices: 3 and 4 are no answers now
  later("3491");
  ASSERT_EQ(cycle(), -1);
  EXPECT_TRUE(v.keys.empty());
  EXPECT_EQ(p.quiz.ans_no, 1);
  EXPECT_EQ(p.quiz.no_correct, 1);
  EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 2);
}

TEST_F(QuizLoop, AnExtendedKeyIsIgnoredAndTakesItsSecondCodeWithIt) {
  rows = {3};
  // Up, then an extended key whose scan code is the digit 2's code, then the wrong answer 1.
  later_code(0);
  later_code(72);
  later_code(0);
  later_code('2');
  later_code(0);
  later_code(27);  // the second code is never Escape
  later("1");
  ASSERT_EQ(cycle(), -1);
  EXPECT_TRUE(v.keys.empty());
  EXPECT_EQ(p.quiz.ans_no, 1);
  EXPECT_EQ(p.quiz.no_correct, 0);
  EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 1);
}

TEST_F(QuizLoop, EscapeEndsTheQuizAtAnyPointWithTheCursorShown) {
  rows = {19};
  p.console.cursor_visible = false;
  later("9x");
  later_code(0);
  later_code(80);
  later(
      "\x1b"
      "4");
  EXPECT_EQ(cycle(), 0);
  EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 0);
  EXPECT_EQ(v.keys.size(), 1u);  // the 4 after it is never read
  EXPECT_TRUE(v.shown_cursor_visible);
  // The statement is used up although it was never answered.
  EXPECT_TRUE(p.quiz.trivia.other[19].empty());
}

TEST_F(QuizLoop, KeysTypedBeforeTheQuestionAreThrownAway) {
  rows = {3};
  v.type("2");               // waiting already: dropped by the flush
  v.type("1", v.now + 500);  // typed once the question shows
  ASSERT_EQ(cycle(), -1);
  EXPECT_EQ(p.quiz.ans_no, 1);
  EXPECT_EQ(p.quiz.no_correct, 0);
}

TEST_F(QuizLoop, TheConfigurationKeyNeverAnswersAndKeepsTheQuestion) {
  FixtureExecutable exe;
  use_executable(p, exe.path());
  rows = {19};
  later("s");  // open the configuration screen
  v.on_no_key = [&](VirtualPlatform&) {
    later("n");  // monochrome, typed once the configuration screen asks
    v.on_no_key = [&](VirtualPlatform&) {
      // Back on the quiz: same question, counters unchanged, now in monochrome.
      EXPECT_EQ(text(19, 2, 47), "Which stop can you not cross over for free on?");
      EXPECT_EQ(text(24, 10, 18), "4  Copley");
      EXPECT_EQ(attr(2, 19), 0x0F);
      EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 0);
      v.on_no_key = nullptr;
      later("4");
    };
  };
  ASSERT_EQ(cycle(), -1);
  EXPECT_EQ(exe.stored_config().color, 0);
  EXPECT_FALSE(p.palette.color);
  EXPECT_EQ(p.quiz.no_correct, 1);
  EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 1);
  EXPECT_EQ(status(), "Correct: 1 out of 1");
  EXPECT_EQ(attr(55, 3), 0x0F);  // monochrome: the score on black
  EXPECT_EQ(text(25, 2, 20), "copley is correct! ");
}

TEST_F(QuizLoop, CapitalSAlsoOpensTheConfiguration) {
  FixtureExecutable exe;
  use_executable(p, exe.path());
  rows = {1};
  later("S");
  v.on_no_key = [&](VirtualPlatform&) {
    later("n1");  // the answer, then the key the question waits for
    v.on_no_key = nullptr;
  };
  ASSERT_EQ(cycle(), -1);
  EXPECT_EQ(exe.stored_config().color, 0);
  EXPECT_EQ(p.quiz.no_correct, 1);
}

// Escape on the configuration screen is an answer like any other: monochrome, written, and the
// same question back; a second Escape, at the question, ends the quiz.
TEST_F(QuizLoop, EscapeOnTheConfigurationScreenChoosesMonochromeAndASecondEndsTheQuiz) {
  FixtureExecutable exe;
  use_executable(p, exe.path());
  rows = {1};
  std::string question;
  v.on_no_key = [&](VirtualPlatform&) {
    question = text(19, 2, 79);
    later("s");
    v.on_no_key = [&](VirtualPlatform&) {
      later("\x1b");
      v.on_no_key = [&](VirtualPlatform&) {
        EXPECT_EQ(text(19, 2, 79), question);
        EXPECT_EQ(attr(2, 19), 0x0F);
        v.on_no_key = nullptr;
        later("\x1b");
      };
    };
  };
  EXPECT_EQ(cycle(), 0);
  EXPECT_EQ(exe.stored_config().color, 0);
  EXPECT_FALSE(p.palette.color);
  EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 0);
  EXPECT_TRUE(p.console.cursor_visible);
}

// A paste of S waiting when the configuration screen asks is no answer: the screen waits for a
// key typed after it, and each visit writes once. Two Escapes then end the quiz at once.
TEST_F(QuizLoop, APasteOfSWaitingIsDroppedAndTwoEscapesEndTheQuiz) {
  FixtureExecutable exe;
  use_executable(p, exe.path());
  rows = {1};
  int writes = 0;
  WriteStepHook count([&](WriteStep step) { writes += step == WriteStep::record_written; });
  const int64_t start = v.now + 1;
  v.type(std::string(20'000, 'S'), start);
  v.type("\x1b", start + 100);
  v.type("\x1b", start + 200);
  EXPECT_EQ(cycle(), 0);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(exe.stored_config().color, 0);
  EXPECT_EQ(v.now, start + 200) << "the second Escape ends the quiz at once";
  EXPECT_TRUE(v.keys.empty());
}

// The key that ends the idle screen saver is the key read: an answer, or Escape.
TEST_F(QuizLoop, TheKeyThatEndsTheScreenSaverCounts) {
  struct Case {
    const char* key;
    int stop;  // the cycle's stop code, -1 for none
    int answered;
  };
  const Case cases[] = {{"2", -1, 1}, {"\x1b", 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    VirtualPlatform idle;
    Program q;
    q.console.platform = &idle;
    fill_trivia_table(q.quiz.trivia);
    set_palette(q.palette, true);
    q.palette.color = true;
    bool asked = false;
    q.rng.scripted = [&](int n) {
      if (n == 12) return 10;
      if (n == 20 && !asked) {
        asked = true;
        return 2;  // row 3: "No" is right
      }
      return 1;  // the saver's own draws
    };
    // Frames of the idle minute whose screen differs from the question's screen.
    int64_t saver_frames = 0;
    std::optional<total_screen_t> question_screen;
    idle.on_present = [&](const Frame& f, int64_t now) {
      if (question_screen && now < 60'000 && f.cells != *question_screen) ++saver_frames;
      if (!question_screen && f.cells[18][1].character == 'T') question_screen = f.cells;
    };
    idle.type(k.key, 60'000);  // a minute of idling first
    EXPECT_EQ(stop_code([&] { question_cycle(q); }), k.stop);
    EXPECT_EQ(q.quiz.NO_QUESTIONS_ASKED, k.answered);
    EXPECT_GT(saver_frames, 0);
    EXPECT_TRUE(idle.keys.empty());
  }
}

TEST(ExitHandlers, RunMyexitFirstThenTheEarlierOnesAndDropTheirFailures) {
  Program p;
  std::vector<std::string> ran;
  p.exit.save_exit_proc = [&](Program&) { ran.push_back("terminal"); };
  p.exit.exit_proc = [&](Program& q) {
    ran.push_back("Myexit");
    q.exit.exit_proc = q.exit.save_exit_proc;
    throw std::runtime_error("a handler's own failure");
  };
  run_exit_handlers(p);
  EXPECT_EQ(ran, (std::vector<std::string>{"Myexit", "terminal"}));
  EXPECT_FALSE(p.exit.exit_proc);
}

// The whole program on a fixture executable whose questions are trivia rows the test picks.
struct RunZarnip : ::testing::Test {
  FixtureExecutable exe;
  VirtualPlatform v;
  Program p;
  std::deque<int> rows;
  std::vector<std::string> ran;  // handlers that ran after Myexit

  void SetUp() override {
    v.exe_path = exe.path();
    p.console.platform = &v;
    p.exit.exit_proc = [this](Program&) { ran.push_back("terminal"); };
    p.rng.scripted = [this](int n) {
      if (n == 12) return 10;
      if (n == 20) {
        if (rows.empty()) throw std::runtime_error("more questions than scripted");
        const int r = rows.front();
        rows.pop_front();
        question_ready = true;
        return r - 1;
      }
      return 0;
    };
  }
  // Types the next key each time the quiz waits with a new question on the screen.
  void answer_with(std::string keys) {
    v.on_no_key = [this, keys, at = std::size_t{0}](VirtualPlatform& vp) mutable {
      if (question_ready && at < keys.size()) {
        question_ready = false;
        vp.type(keys.substr(at++, 1));
      }
    };
  }
  bool question_ready = false;  // a trivia row was drawn since the last key
  std::string shown(int row, int from, int to) const {
    std::string s;
    for (int col = from; col <= to; ++col)
      s += static_cast<char>(cell(v.shown, col, row).character);
    return s;
  }
};

TEST_F(RunZarnip, EscapeOnTheFirstQuestionShowsNoScoreAndEndsWithZero) {
  rows = {1};
  bool saw_quiz = false;
  v.on_no_key = [&](VirtualPlatform& vp) {
    saw_quiz = shown(1, 1, 11) == "Zarnip 1.01" &&
               shown(19, 2, 45) == "The Green Line car graveyard is at Riverside" &&
               shown(3, 55, 73) == "Correct: 0 out of 0" && !vp.shown_cursor_visible;
    vp.type("\x1b");
  };
  EXPECT_EQ(run_zarnip(p), 0);
  EXPECT_TRUE(saw_quiz);
  EXPECT_EQ(shown(12, 36, 58), "Your score is 0 Percent");
  EXPECT_EQ(shown(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(v.shown_cursor_row, 14);
  EXPECT_EQ(v.shown_cursor_column, 1);
  EXPECT_TRUE(v.shown_cursor_visible);
  EXPECT_EQ(ran, std::vector<std::string>{"terminal"});
  EXPECT_FALSE(p.exit.exit_proc);
}

TEST_F(RunZarnip, TheScoreCountsEveryAcceptedAnswer) {
  rows = {1, 3, 19, 2};
  answer_with(
      "1"
      "1"
      "4"
      "\x1b");  // right, wrong, right
  EXPECT_EQ(run_zarnip(p), 0);
  EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 3);
  EXPECT_EQ(p.quiz.no_correct, 2);
  EXPECT_EQ(shown(12, 36, 59), "Your score is 66 Percent");
}

TEST_F(RunZarnip, AFatalRunTimeErrorIsReportedBelowTheScoreWithItsNumber) {
  rows = {1};
  v.on_no_key = [](VirtualPlatform&) { throw RuntimeError{result_code::disk_read_error}; };
  EXPECT_EQ(run_zarnip(p), 100);
  EXPECT_EQ(shown(12, 36, 58), "Your score is 0 Percent");
  EXPECT_EQ(shown(14, 1, 18), "Runtime error 100 ");
  EXPECT_EQ(ran, std::vector<std::string>{"terminal"});
}

TEST_F(RunZarnip, RunningOutOfMemoryIsAHeapOverflow) {
  rows = {2};
  v.on_no_key = [](VirtualPlatform&) { throw std::bad_alloc(); };
  EXPECT_EQ(run_zarnip(p), 203);
  EXPECT_EQ(shown(14, 1, 17), "Runtime error 203");
}

TEST_F(RunZarnip, AnUnexpectedFailureStillLeavesThroughTheHandlers) {
  rows = {2};
  v.on_no_key = [](VirtualPlatform&) { throw std::logic_error("unexpected"); };
  EXPECT_THROW(run_zarnip(p), std::logic_error);
  EXPECT_EQ(shown(12, 36, 58), "Your score is 0 Percent");
  EXPECT_EQ(ran, std::vector<std::string>{"terminal"});
}

TEST_F(RunZarnip, AMissingExecutableEndsAfterAKeyWithTheScoreBox) {
  v.exe_path = exe.directory() + "/gone";
  v.type("x");  // "press any key..."
  EXPECT_EQ(run_zarnip(p), 0);
  EXPECT_EQ(shown(12, 36, 58), "Your score is 0 Percent");
  EXPECT_EQ(ran, std::vector<std::string>{"terminal"});
}

// What the quiz says for a screen reader and which keys it offers, screen by screen.
TEST_F(QuizLoop, AQuestionIsSaidWithTheScoreLineAndItsNumberedChoices) {
  rows = {19, 3};
  later("2");  // wrong
  ASSERT_EQ(cycle(), -1);
  ASSERT_EQ(v.announced.size(), 1u);
  std::string choices;
  for (int n = 1; n <= 4; ++n) {
    std::string shown = text(20 + n, 13, 80);
    choices +=
        " " + std::to_string(n) + ": " + shown.substr(0, shown.find_last_not_of(' ') + 1) + ".";
  }
  EXPECT_EQ(v.announced[0].text,
            "Correct: 0 out of 0. Which stop can you not cross over for free on?" + choices);
  ASSERT_FALSE(v.offered.empty());
  EXPECT_EQ(v.offered.back().text, "1234S\x1b");

  later("2");  // right
  ASSERT_EQ(cycle(), -1);
  ASSERT_EQ(v.announced.size(), 3u);
  EXPECT_EQ(v.announced[1].text.substr(0, 21), "Correct: 0 out of 1. ");
  EXPECT_EQ(v.offered.back().text, "12S\x1b");
  EXPECT_EQ(v.announced[2].text, "No is correct! Correct: 1 out of 2.");
}

TEST_F(QuizLoop, TheConfigurationQuestionIsSaidAndOffersYAndNThenTheQuestionAgain) {
  FixtureExecutable exe;
  use_executable(p, exe.path());
  rows = {1};
  later("s");
  v.on_no_key = [&](VirtualPlatform&) {
    later("n");  // typed once the configuration screen asks
    v.on_no_key = [&](VirtualPlatform&) {
      v.on_no_key = nullptr;
      later("1");
    };
  };
  ASSERT_EQ(cycle(), -1);
  std::vector<std::string> said, offered;
  for (const auto& a : v.announced) said.push_back(a.text);
  for (const auto& o : v.offered) offered.push_back(o.text);
  ASSERT_EQ(said.size(), 4u);
  EXPECT_EQ(said[1], "KELVO Easy Configuration. Color? Y/N");
  EXPECT_EQ(said[2], said[0].substr(said[0].find(". ") + 2));  // the question, back
  EXPECT_EQ(offered, (std::vector<std::string>{"12S\x1b", "YN", "12S\x1b"}));
}

TEST_F(RunZarnip, TheScoreBoxIsSaid) {
  rows = {1, 3, 19, 2};
  answer_with("114\x1b");  // right, wrong, right
  EXPECT_EQ(run_zarnip(p), 0);
  ASSERT_FALSE(v.announced.empty());
  EXPECT_EQ(v.announced.back().text, "Zarnip. Your score is 66 Percent.");
}

TEST_F(RunZarnip, MessageAIsSaidAndOffersAKey) {
  v.exe_path = exe.directory() + "/gone";
  v.type("x");
  EXPECT_EQ(run_zarnip(p), 0);
  ASSERT_EQ(v.announced.size(), 2u);
  EXPECT_EQ(v.announced[0].text, "Could not find .EXE file on disk. press any key...");
  EXPECT_EQ(v.announced[1].text, "Zarnip. Your score is 0 Percent.");
  ASSERT_EQ(v.offered.size(), 1u);
  EXPECT_EQ(v.offered[0].text, "\r");
}

}  // namespace
