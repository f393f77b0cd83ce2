#pragma once
// Whole seeded quizzes on the shipped data, each question checked against data/ with
// GoogleTest's checks: what the unit test FullGame runs and the games tool prints.
#include <ostream>
#include <string>

struct GamesReport {
  long games = 0;           // games played to their end
  long wrong_but_true = 0;  // questions where a choice marked wrong is true by data/
  std::string text;         // the mix of question kinds against the dispatcher's odds
};

// Plays games seeded 1 to games; writes each one's transcript (every question, its choices, the
// keys taken as right, the key typed, the score) to transcript when given.
GamesReport play_seeded_games(int games, std::ostream* transcript);

// Draws the line question calls times with a fresh history; the labels' counts against their
// odds (each checked within four standard deviations).
std::string line_label_report(int calls);
