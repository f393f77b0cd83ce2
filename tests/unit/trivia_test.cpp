#include "questions/trivia.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "quiz/dispatcher.h"
#include "quiz/program.h"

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
      return next_row - 1;
    };
  }
  // Asks for a statement and takes it into the quiz as the dispatcher does.
  bool ask() {
    d = Question{};
    const std::optional<Question> made = ask_other(p.quiz.trivia, p.rng, 4);
    if (made) {
      d = *made;
      take_question(p.quiz, *made);
    }
    return made.has_value();
  }
};

// Every row of the table: its statement as stored, its choices and the text of its right one.
struct Row {
  int row;
  const char* statement;
  int right;
  const char* right_text;
};
const Row rows[] = {
    {1, "The Green Line car graveyard is at Riverside", 1, "Yes"},
    {2, "The song about Charley was originally for a political campaign", 1, "Yes"},
    {3, "The Boston T is the most expensive in the country", 2, "No"},
    {4, "Westbound is a sign you always get on the commuter rail", 2, "No"},
    {5, "The inspectors in those white vans are lazy", 2, "No"},
    {6, "There is an unused tunnel at Boylston Street", 1, "Yes"},
    {7, "They put people on the trains with sticks in Tokyo", 1, "Yes"},
    {8, "The singing conductor in the 80's was on the Red Line", 2, "No"},
    {9, "The Blue line has very old tracks", 2, "No"},
    {10, "The Red line is free on Sundays", 2, "No"},
    {11, "The surface Green Line is free OUTBOUND", 1, "Yes"},
    {12, "The surface D line is free INBOUND", 2, "No"},
    {13, "There is video advertising in the subway stops", 1, "Yes"},
    {14, "Musicians playing on the T have a T permit", 1, "Yes"},
    {15, "You can pay with dollar bills now on the green line cars", 2, "No"},
    {16, "Charlie on the MTA got on at Government Center station", 2, "No"},
    {17, "All the Green line cars go to Haymarket", 2, "No"},
    {18, "Commuter rail trains start at North Station or South Station", 1, "Yes"},
    {19, "Which stop can you not cross over for free on?", 4, "copley"},
    {20, "Which stops are within walking distance?", 3, "Reservoir and Chestnut Hill Avenue"},
};

TEST_F(Trivia, EachRowAsksItsStatementWithItsChoicesAndRightAnswer) {
  p.quiz.NO_QUESTIONS_ASKED = 7;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(p.quiz.trivia.other[r.row], r.statement);
    next_row = r.row;
    p.quiz.correct = 0;
    p.quiz.HISTORY_ARRAY[8] = {};
    ASSERT_TRUE(ask());
    EXPECT_EQ(d.question_string, r.statement);
    EXPECT_EQ(p.quiz.correct, r.right);
    EXPECT_EQ(p.quiz.answers[p.quiz.correct], r.right_text);
    EXPECT_TRUE(p.quiz.trivia.other[r.row].empty());
    EXPECT_EQ(p.quiz.HISTORY_ARRAY[8].question_type, 4);
    EXPECT_EQ(p.quiz.secondcorrect, 0);
    EXPECT_EQ(p.quiz.thirdcorrect, 0);
    if (r.row < 19) {
      EXPECT_EQ(p.quiz.numchoice, 2);
      EXPECT_EQ(p.quiz.answers[1], "Yes");
      EXPECT_EQ(p.quiz.answers[2], "No");
    } else {
      EXPECT_EQ(p.quiz.numchoice, 4);
    }
  }
  EXPECT_EQ(p.quiz.answers[1], "Haymarket and Central");
  EXPECT_EQ(p.quiz.answers[2], "Harvard Avenue and Harvard Square");
  EXPECT_EQ(p.quiz.answers[4], "Watertown Square and Waltham");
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
  EXPECT_FALSE(ask());
  EXPECT_TRUE(draws.empty());
}

}  // namespace
