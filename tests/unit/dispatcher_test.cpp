#include "quiz/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>

#include "program_ending.h"
#include "question_fixture.h"
#include "questions/trivia.h"
#include "quiz/program.h"
#include "runtime/stop.h"
#include "screen_text.h"
#include "virtual_platform.h"

namespace {

// A quiz with no transit data at all, so the kinds 1 to 10 always fail; the kind of each draw
// of 1..12 and the trivia row of each draw of 1..20 come from the test.
struct Dispatcher : ::testing::Test {
  VirtualPlatform v;
  Program p;
  std::deque<int> kinds;  // the choices 1..12 to draw, in order
  std::deque<int> rows;   // the trivia rows 1..20 to draw
  int kind_draws = 0;

  void SetUp() override {
    p.console.platform = &v;
    fill_trivia_table(p.quiz.trivia);
    set_palette(p.palette, true);
    p.palette.color = true;
    p.rng.scripted = [this](int n) {
      if (n == 12) {
        ++kind_draws;
        if (kinds.empty()) throw std::runtime_error("more kinds drawn than scripted");
        const int k = kinds.front();
        kinds.pop_front();
        return k - 1;
      }
      if (n == 20 && !rows.empty()) {
        const int r = rows.front();
        rows.pop_front();
        return r - 1;
      }
      return 0;
    };
  }
  void ask() { ask_question(p); }
  // The stop code of a call that must end the quiz; -1 when it returned.
  int ask_expecting_stop() {
    return stop_code([this] { ask(); });
  }
  std::string text(int row, int from, int to) const {
    return screen_text(p.console.total_SCREEN, row, from, to);
  }
  void use_up_trivia() {
    for (int x = 1; x <= 20; ++x) p.quiz.trivia.other[x].clear();
  }
};

TEST_F(Dispatcher, ShowsATriviaQuestionWithItsNumberedCapitalisedChoices) {
  kinds = {11};
  rows = {19};
  ask();
  EXPECT_EQ(p.quiz.numchoice, 4);
  EXPECT_EQ(p.quiz.correct, 4);
  EXPECT_EQ(text(19, 1, 48), " Which stop can you not cross over for free on? ");
  EXPECT_EQ(text(21, 1, 20), "         1  Park    ");
  EXPECT_EQ(text(22, 10, 20), "2  Kenmore ");
  EXPECT_EQ(text(23, 10, 22), "3  Haymarket ");
  EXPECT_EQ(text(24, 10, 20), "4  Copley  ");
  EXPECT_EQ(text(25, 1, 80), std::string(80, ' '));
  for (int row = 18; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      EXPECT_EQ(cell(p.console.total_SCREEN, col, row).attrib, 0x1F) << col << "," << row;
}

TEST_F(Dispatcher, CutsEachChoiceToThirtyCharacters) {
  kinds = {12};
  rows = {20};
  ask();
  EXPECT_EQ(p.quiz.correct, 3);
  EXPECT_EQ(text(23, 10, 45), "3  Reservoir and Chestnut Hill Av   ");
  EXPECT_EQ(text(22, 10, 45), "2  Harvard Avenue and Harvard Squ   ");
}

TEST_F(Dispatcher, DrawsTheStatusLineOnlyWhenTheLastAnswerWasNotRight) {
  // First question: the score as it stands, in the question area's colours.
  p.quiz.no_correct = 3;
  p.quiz.NO_QUESTIONS_ASKED = 7;
  for (int col = 50; col <= 80; ++col) cell(p.console.total_SCREEN, col, 3) = {'#', 0x2F};
  kinds = {11};
  rows = {1};
  ask();
  EXPECT_EQ(text(3, 50, 80), "#####Correct: 3 out of 7       ");
  EXPECT_EQ(cell(p.console.total_SCREEN, 55, 3).attrib, 0x1F);
  EXPECT_EQ(cell(p.console.total_SCREEN, 80, 3).attrib, 0x1F);
  EXPECT_FALSE(p.quiz.last_correct);

  // After a right answer the line the loop drew stays as it was, and the flag is consumed.
  for (int col = 55; col <= 80; ++col) cell(p.console.total_SCREEN, col, 3) = {'*', 0x2F};
  p.quiz.last_correct = true;
  kinds = {11};
  rows = {2};
  ask();
  EXPECT_EQ(text(3, 55, 80), std::string(26, '*'));
  EXPECT_EQ(cell(p.console.total_SCREEN, 55, 3).attrib, 0x2F);
  EXPECT_FALSE(p.quiz.last_correct);
}

TEST_F(Dispatcher, InMonochromeTheQuestionAreaIsWhiteOnBlack) {
  set_palette(p.palette, false);
  p.palette.color = false;
  kinds = {11};
  rows = {3};
  ask();
  EXPECT_EQ(cell(p.console.total_SCREEN, 2, 19).attrib, 0x0F);
  EXPECT_EQ(cell(p.console.total_SCREEN, 80, 25).attrib, 0x0F);
  EXPECT_EQ(text(21, 10, 15), "1  Yes");
  EXPECT_EQ(text(22, 10, 14), "2  No");
}

TEST_F(Dispatcher, EndsAfterTheTwentiethFailedAttempt) {
  kinds = {1, 5, 7, 10, 4, 6, 8, 9, 2, 3, 1, 5, 7, 10, 4, 6, 8, 9, 2, 3};
  GotoXY(p.console, 4, 9);
  p.console.cursor_visible = false;
  EXPECT_EQ(ask_expecting_stop(), 0);
  EXPECT_EQ(kind_draws, 20);
  EXPECT_EQ(text(9, 4, 24), "that's all for today!");
  EXPECT_EQ(cell(p.console.total_SCREEN, 4, 9).attrib, 0x1F);
  EXPECT_TRUE(v.shown_cursor_visible);
}

TEST_F(Dispatcher, FailedTriviaDrawsAreNotCounted) {
  // Nineteen counted failures, each followed by two draws on the used-up trivia table.
  use_up_trivia();
  for (int k = 0; k < 19; ++k) {
    kinds.push_back(1 + k % 10);
    kinds.push_back(11);
    kinds.push_back(12);
  }
  kinds.push_back(12);  // still redrawn at once
  kinds.push_back(2);   // the twentieth counted failure ends the quiz
  EXPECT_EQ(ask_expecting_stop(), 0);
  EXPECT_EQ(kind_draws, 19 * 3 + 2);
  EXPECT_TRUE(kinds.empty());
}

TEST_F(Dispatcher, ATriviaRowMissedFiftyTimesIsRedrawnWithoutCounting) {
  use_up_trivia();
  p.quiz.trivia.other[6] = "There is an unused tunnel at Boylston Street";
  p.quiz.trivia.otherans[6] = 1;
  for (int k = 0; k < 19; ++k) kinds.push_back(9);
  kinds.push_back(11);  // fifty draws of row 1 miss row 6
  kinds.push_back(12);  // then row 6 is found
  rows = std::deque<int>(50, 1);
  rows.push_back(6);
  EXPECT_EQ(ask_expecting_stop(), -1);
  EXPECT_EQ(text(19, 2, 45), "There is an unused tunnel at Boylston Street");
  EXPECT_EQ(p.quiz.correct, 1);
}

TEST_F(Dispatcher, ATriviaQuestionAfterNineteenFailuresIsShown) {
  for (int k = 0; k < 19; ++k) kinds.push_back(7);
  kinds.push_back(11);
  rows = {13};
  EXPECT_EQ(ask_expecting_stop(), -1);
  EXPECT_EQ(text(19, 2, 47), "There is video advertising in the subway stops");
  EXPECT_EQ(p.quiz.correct, 1);
}

TEST_F(Dispatcher, AsksTheLastQuestionAtTwoNinetyEightAndStopsAtTwoNinetyNine) {
  p.quiz.NO_QUESTIONS_ASKED = 298;
  kinds = {11};
  rows = {8};
  EXPECT_EQ(ask_expecting_stop(), -1);
  EXPECT_EQ(text(19, 2, 54), "The singing conductor in the 80's was on the Red Line");
  EXPECT_EQ(p.quiz.HISTORY_ARRAY[299].question_type, 4);

  p.quiz.NO_QUESTIONS_ASKED = 299;
  kind_draws = 0;
  GotoXY(p.console, 30, 24);
  EXPECT_EQ(ask_expecting_stop(), 0);
  EXPECT_EQ(kind_draws, 0);  // nothing is drawn any more
  EXPECT_EQ(text(24, 30, 50), "that's all for today!");
}

// The trivia statements not yet used.
long statements_left(const trivia_table& t) {
  return std::count_if(t.other.begin() + 1, t.other.end(),
                       [](const std::string& s) { return !s.empty(); });
}

// The small network behind the dispatcher: every kind can make its question.
using DispatcherOnSmallNetwork = QuizOnSmallNetwork;

// Which generator a draw runs, told by the range of its first draw and by the question it made.
TEST_F(DispatcherOnSmallNetwork, EachDrawRunsTheGeneratorOfItsKind) {
  struct Kind {
    uint8_t kind;
    int first_range;  // the first draw of its generator
  };
  const Kind line{1, 9}, bus{2, small_record_count}, point{3, 7}, trivia{4, 20};
  const Kind by_draw[13] = {{},    line,  line,  line,  line,   bus,   bus,
                            point, point, point, point, trivia, trivia};
  for (int choice = 1; choice <= 12; ++choice) {
    SCOPED_TRACE(choice);
    std::mt19937 engine(static_cast<uint32_t>(choice));
    std::vector<int> ranges;
    p.rng.scripted = [&](int n) {
      ranges.push_back(n);
      if (ranges.size() == 1) return choice - 1;
      return std::uniform_int_distribution<int>(0, n - 1)(engine);
    };
    const long left = statements_left(p.quiz.trivia);
    ask_question(p);
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], 12);
    EXPECT_EQ(ranges[1], by_draw[choice].first_range);
    EXPECT_EQ(entry().question_type, by_draw[choice].kind);
    const std::string question = trimmed_screen_text(p.console.total_SCREEN, 19, 2);
    switch (by_draw[choice].kind) {
      case 1:
        EXPECT_TRUE(question.starts_with("What line is ") || question.starts_with("Is "))
            << question;
        break;
      case 2:
        EXPECT_TRUE(question.ends_with(" is  BOTH  a subway and bus stop?")) << question;
        break;
      case 3:
        EXPECT_TRUE(question.starts_with("What stop is the point of interest ")) << question;
        break;
      default:
        EXPECT_EQ(statements_left(p.quiz.trivia), left - 1) << "a statement is used up";
    }
  }
}

}  // namespace
