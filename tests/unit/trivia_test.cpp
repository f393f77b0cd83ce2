/*
 * Asks trivia statements with scripted random draws and checks the quiz state each one leaves
 * behind. A test sets next_row, then ask() has ask_other pick a row and passes the result to
 * take_question, which fills the answers and the history. Asking empties the row, so the table is
 * used up as a test goes on, and a row can be asked only once.
 */
#include "questions/trivia.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "quiz/dispatcher.h"
#include "quiz/program.h"
#include "trivia_fixture.h"

namespace {

struct Trivia : ::testing::Test {
  Program p;
  Question d;              // the question last made
  std::vector<int> draws;  // the n of every Random(n) made
  int next_row = 1;        // the row the next draw picks

  void SetUp() override {
    fill_trivia_table(p.quiz.trivia);
    p.rng.scripted = [this](int n) {
      draws.push_back(n);
      // Draws count from 0 while rows count from 1, so a draw of 0 picks row 1 and 19 picks row
      // 20.
      return next_row - 1;
    };
  }
  // Asks for a statement and takes it into the quiz as the dispatcher does.
  bool ask() {
    // Reset first, so that after a failed ask d is empty and doesn't still hold the statement
    // before it.
    d = Question{};
    const std::optional<Question> made = ask_other(p.quiz.trivia, p.rng, 4);
    if (made) {
      d = *made;
      take_question(p.quiz, *made);
    }
    return made.has_value();
  }
};

TEST_F(Trivia, EachRowAsksItsStatementWithItsChoicesAndRightAnswer) {
  // With seven questions asked, the current one belongs in history place 8. Taking a question
  // doesn't raise this count, so all twenty rows write to the same place, which is cleared before
  // each.
  p.quiz.NO_QUESTIONS_ASKED = 7;
  ASSERT_EQ(trivia_rows().size(), 20U);
  for (const TriviaRow& r : trivia_rows()) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(p.quiz.trivia.other[r.row], r.statement);
    next_row = r.row;
    p.quiz.correct = 0;
    p.quiz.HISTORY_ARRAY[8] = {};
    ASSERT_TRUE(ask());
    EXPECT_EQ(d.question_string, r.statement);
    EXPECT_EQ(p.quiz.correct, r.right);
    EXPECT_EQ(p.quiz.answers[p.quiz.correct], r.right_text());
    EXPECT_TRUE(p.quiz.trivia.other[r.row].empty());
    EXPECT_EQ(p.quiz.HISTORY_ARRAY[8].question_type, 4);
    EXPECT_EQ(p.quiz.secondcorrect, 0);
    EXPECT_EQ(p.quiz.thirdcorrect, 0);
    // Rows 1 to 18 offer two choices, rows 19 and 20 offer four.
    EXPECT_EQ(p.quiz.numchoice, r.row < 19 ? 2 : 4);
    ASSERT_EQ(r.choices.size(), p.quiz.numchoice);
    for (size_t n = 1; n <= r.choices.size(); ++n) EXPECT_EQ(p.quiz.answers[n], r.choices[n - 1]);
  }
}

TEST_F(Trivia, RowNineteenOffersFourStopsInLowerCase) {
  next_row = 19;
  ASSERT_TRUE(ask());
  EXPECT_EQ(p.quiz.answers[1], "park");
  EXPECT_EQ(p.quiz.answers[2], "kenmore");
  EXPECT_EQ(p.quiz.answers[3], "haymarket");
  EXPECT_EQ(p.quiz.answers[4], "copley");
}

TEST_F(Trivia, DrawsOneToTwentyAndLeavesTheHistoryPlaceAlone) {
  p.quiz.HISTORY_ARRAY[1] = {1, 5, 9};
  next_row = 3;
  ASSERT_TRUE(ask());
  EXPECT_EQ(draws, std::vector<int>{20});
  EXPECT_EQ(p.quiz.HISTORY_ARRAY[1].question_type, 4);
  EXPECT_EQ(p.quiz.HISTORY_ARRAY[1].line, 5);
  EXPECT_EQ(p.quiz.HISTORY_ARRAY[1].stop, 9);
}

TEST_F(Trivia, AUsedRowIsSkippedAndFiftyMissesFail) {
  for (int x = 1; x <= 20; ++x)
    if (x != 12) p.quiz.trivia.other[x].clear();
  // Row 12 is still available but is never drawn. After 50 draws the search gives up, without
  // scanning for what is left.
  next_row = 5;  // always an emptied row
  p.quiz.numchoice = 3;
  EXPECT_FALSE(ask());
  EXPECT_EQ(draws.size(), 50u);
  EXPECT_EQ(p.quiz.trivia.other[12], "The surface D line is free INBOUND");
  EXPECT_EQ(p.quiz.numchoice, 3);  // nothing was made

  // A miss followed by a hit: the row is found on the second draw.
  draws.clear();
  int call = 0;
  p.rng.scripted = [&](int n) {
    draws.push_back(n);
    // The first draw, 4, hits the emptied row 5; the second, 11, hits row 12.
    return ++call == 1 ? 4 : 11;
  };
  EXPECT_TRUE(ask());
  EXPECT_EQ(draws.size(), 2u);
  EXPECT_EQ(d.question_string, "The surface D line is free INBOUND");
}

TEST_F(Trivia, AnEmptyTableFailsWithoutDrawing) {
  for (int x = 1; x <= 20; ++x) {
    next_row = x;
    ASSERT_TRUE(ask());
  }
  draws.clear();
  // All twenty rows were used by the loop, and this is noticed before the first draw instead of
  // after fifty misses.
  EXPECT_FALSE(ask());
  EXPECT_TRUE(draws.empty());
}

}  // namespace
