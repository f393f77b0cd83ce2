// zarnip_games: plays whole seeded quizzes on the shipped data (the virtual platform of the unit
// tests, every question checked against data/) and prints what they show.
//   zarnip_games transcripts [GAMES]  every game's transcript (default 20 games): two builds
//                                     that play alike print identical lines
//   zarnip_games mix [GAMES]          the mix of question kinds against the dispatcher's odds,
//                                     the questions that look wrong because of the data, and
//                                     the line question's label odds (default 10 games)
// Exits 1 when a check failed or a choice marked wrong is true by data/, 2 on a usage error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "full_games.h"
#include "shipped_data.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);  // the checks report here, outside any test
  const std::string what = argc > 1 ? argv[1] : "";
  const int games = argc > 2 ? std::atoi(argv[2]) : what == "transcripts" ? 20 : 10;
  if ((what != "transcripts" && what != "mix") || games < 1 || argc > 3) {
    std::fputs("usage: zarnip_games transcripts [GAMES]\n       zarnip_games mix [GAMES]\n",
               stderr);
    return 2;
  }
  if (!data_files().present) {
    std::fputs("zarnip_games: data/ holds no route files\n", stderr);
    return 1;
  }
  GamesReport report;
  if (what == "transcripts") {
    report = play_seeded_games(games, &std::cout);
  } else {
    report = play_seeded_games(games, nullptr);
    std::cout << report.text << line_label_report(45000);
  }
  const bool failed = ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
  return failed || report.wrong_but_true != 0 || report.games != games ? 1 : 0;
}
