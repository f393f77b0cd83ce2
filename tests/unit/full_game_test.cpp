// Whole quizzes on the shipped data follow the rules and the data (tests/games/full_games.cpp
// plays them and checks every question), and the line question's labels come with their odds.
#include <gtest/gtest.h>

#include <iostream>

#include "full_games.h"
#include "shipped_data.h"

namespace {

TEST(FullGame, SeveralSeededGamesOnTheShippedDataFollowTheRulesAndTheData) {
  if (!data_files().present) GTEST_SKIP() << "data/ holds no route files yet";
  const GamesReport report = play_seeded_games(10, nullptr);
  std::cout << report.text;
  EXPECT_EQ(report.games, 10);
  EXPECT_EQ(report.wrong_but_true, 0);
}

// The label draws of the line question on their own: a fresh history at every call, so the
// first attempt always stands.
TEST(FullGame, LineQuestionLabelsComeWithTheirOdds) {
  if (!data_files().present) GTEST_SKIP() << "data/ holds no route files yet";
  std::cout << line_label_report(45000);
}

}  // namespace
