/*
 * Keeps twenty fixed statements with their right choices and turns a randomly drawn one into a
 * question. fill_trivia_table copies them into the caller's table, which must happen before
 * ask_other can find anything. An empty text there marks a row that can't be asked; ask_other only
 * reads the table and reports the row it drew in the question's statement field.
 */
#include "questions/trivia.h"

namespace {

struct Fact {
  const char* statement;
  uint8_t right;
};

// The twenty statements as stored; "Yes" is choice 1 and "No" choice 2 except in rows 19 and 20.
const Fact facts[20] = {
    {"The Green Line car graveyard is at Riverside", 1},
    {"The song about Charley was originally for a political campaign", 1},
    {"The Boston T is the most expensive in the country", 2},
    {"Westbound is a sign you always get on the commuter rail", 2},
    {"The inspectors in those white vans are lazy", 2},
    {"There is an unused tunnel at Boylston Street", 1},
    {"They put people on the trains with sticks in Tokyo", 1},
    {"The singing conductor in the 80's was on the Red Line", 2},
    {"The Blue line has very old tracks", 2},
    {"The Red line is free on Sundays", 2},
    {"The surface Green Line is free OUTBOUND", 1},
    {"The surface D line is free INBOUND", 2},
    {"There is video advertising in the subway stops", 1},
    {"Musicians playing on the T have a T permit", 1},
    {"You can pay with dollar bills now on the green line cars", 2},
    {"Charlie on the MTA got on at Government Center station", 2},
    {"All the Green line cars go to Haymarket", 2},
    {"Commuter rail trains start at North Station or South Station", 1},
    {"Which stop can you not cross over for free on?", 4},
    {"Which stops are within walking distance?", 3},
};

// The order matters: the right number in facts counts these from 1, so row 19's 4 means "copley"
// and row 20's 3 the Reservoir pair.
const char* const row19_choices[4] = {"park", "kenmore", "haymarket", "copley"};
const char* const row20_choices[4] = {"Haymarket and Central", "Harvard Avenue and Harvard Square",
                                      "Reservoir and Chestnut Hill Avenue",
                                      "Watertown Square and Waltham"};

}  // namespace

// Table rows count from 1 and facts from 0, so row 19 comes from facts[18].
void fill_trivia_table(trivia_table& table) {
  for (int x = 1; x <= 20; ++x) {
    table.other[x] = facts[x - 1].statement;
    table.otherans[x] = facts[x - 1].right;
  }
}

std::optional<Question> ask_other(const trivia_table& table, Randomizer& rng,
                                  uint8_t question_type) {
  bool found = false;
  // An empty table returns here without using up a random draw.
  for (int x = 1; x <= 20 && !found; ++x) found = !table.other[x].empty();
  if (!found) return std::nullopt;
  // Draws that hit empty rows are wasted, so nothing may come back although rows remain: with one
  // row left, all 50 miss about 8% of the time (0.95 to the 50th).
  for (int attempt = 1; attempt <= 50; ++attempt) {
    const int x = Random(rng, 20) + 1;
    if (table.other[x].empty()) continue;

    Question made;
    made.question_string = table.other[x];
    made.statement = static_cast<uint8_t>(x);  // asked once per run, answered or not
    made.numberchoice = 2;
    made.answers[1] = "Yes";
    made.answers[2] = "No";
    // These rows are known by number alone, so reordering facts would give them Yes and No.
    if (x == 19 || x == 20) {
      made.numberchoice = 4;
      const char* const* choices = x == 19 ? row19_choices : row20_choices;
      for (int k = 1; k <= 4; ++k) made.answers[k] = choices[k - 1];
    }
    made.correct = table.otherans[x];
    made.entry.question_type = question_type;
    return made;
  }
  return std::nullopt;
}
