#include "questions/bus_question.h"

#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <optional>
#include <sstream>
#include <tuple>

#include "question_fixture.h"
#include "questions/text_routines.h"
#include "shipped_data.h"
#include "transit/trailer_loaders.h"

namespace {

struct BusQuestionTest : GeneratorTest {
  explicit BusQuestionTest(TrailerContents network = small_network())
      : GeneratorTest(std::move(network)) {}
  void run() {
    new_question();
    take(ask_if_bus(p.transit, history(), p.rng, 2));
  }
  void expect_entry(int16_t line, uint8_t stop) {
    EXPECT_EQ(entry().question_type, 2);
    EXPECT_EQ(entry().line, line);
    EXPECT_EQ(entry().stop, stop);
  }
};

struct RecordCase {
  SmallRecord record;
  const char* shown;  // the name as the question shows it
  uint8_t correct;
  int16_t line;
  uint8_t stop;
};

TEST_F(BusQuestionTest, RecordQuestionsAreJudgedByTheRoutesOfTheWholeStop) {
  const RecordCase cases[] = {
      {rec_museum, "Museum", 1, 1, 13},                 // commuter only, but one of the five names
      {rec_blandford, "Blandford Street", 1, 2, 12},    // commuter only, B branch 12..28
      {rec_wallingford, "Wallingford", 2, 2, 29},       // commuter only, B branch past 28
      {rec_kenmore, "Kenmore", 1, 2, 11},               // B branch before 12: its bus decides
      {rec_north_station_1, "North Station", 2, 7, 6},  // a subway stop with commuter routes only
      {rec_north_station_2, "North Station", 2, 7, 6},
      {rec_south_station_rail, "South Station", 1, 6, 10},  // its bus route is further down
      {rec_park_street, "Park Street", 1, 5, 8},
      {rec_park_street_edited, "Park Street", 2, 9, 2},  // stored "PARK STREET": the run is empty
      {rec_va_hospital, "VA Hospital", 2, 9, 1},         // a bus stop, not a subway stop
      {rec_zoo, "Zoo", 2, 9, 300 & 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    rng.add(small_record_count, c.record - 1);
    rng.add(4, 3);  // no list question
    run();
    EXPECT_FALSE(nogood);
    EXPECT_EQ(d.question_string, std::string(c.shown) + " is  BOTH  a subway and bus stop?");
    EXPECT_EQ(d.numberchoice, 2);
    EXPECT_EQ(p.quiz.answers[1], "True");
    EXPECT_EQ(p.quiz.answers[2], "False");
    EXPECT_EQ(p.quiz.correct, c.correct);
    expect_entry(c.line, c.stop);
  }
}

TEST_F(BusQuestionTest, ListQuestionReplacesTheDrawnRecordAndIsJudgedByTheRecordsOfItsName) {
  const std::tuple<int, const char*, uint8_t> cases[] = {
      {15, "Museum", 1},            // "True" through the list as through its record
      {11, "Blandford Street", 1},  // its record, commuter only, is on the B branch's street run
      {12, "Babcock Street", 1},    // no record: the list's own answer
      {4, "Fordham Rd", 2},        {18, "State", 2},
  };
  answered(2, 115, 0);  // list entries are never repeats
  for (const auto& [k, shown, correct] : cases) {
    SCOPED_TRACE(shown);
    rng.add(small_record_count, rec_museum - 1);
    rng.add(4, 0);
    rng.add(18, k - 1);
    run();
    EXPECT_FALSE(nogood);
    EXPECT_EQ(d.question_string, std::string(shown) + " is  BOTH  a subway and bus stop?");
    EXPECT_EQ(p.quiz.correct, correct);
    expect_entry(static_cast<int16_t>(100 + k), 0);
  }
}

TEST_F(BusQuestionTest, RepeatTestComparesTheEightBitStopWithTheWholeRecordStop) {
  answered(2, 9, 300 & 0xFF);                   // what an earlier question about the zoo left
  answered(1, 7, 6);                            // another kind with north station's numbers
  rng.add(small_record_count, rec_quarry - 1);  // (9, 44): a repeat
  rng.add(small_record_count, rec_zoo - 1);     // (9, 300): never a repeat
  rng.add(4, 1);
  run();
  EXPECT_EQ(d.question_string, "Zoo is  BOTH  a subway and bus stop?");

  rng.add(small_record_count, rec_north_station_1 - 1);
  rng.add(4, 2);
  run();
  EXPECT_FALSE(nogood);
  EXPECT_EQ(d.question_string, "North Station is  BOTH  a subway and bus stop?");
}

TEST_F(BusQuestionTest, FiftyRepeatsGiveNogood) {
  answered(2, 1, 13);
  rng.add(small_record_count, rec_museum - 1, 50);
  run();
  EXPECT_TRUE(nogood);
}

TEST_F(BusQuestionTest, NoBusRecordsGiveNogoodWithoutADraw) {
  p.transit.no_bus_records = 0;
  run();
  EXPECT_TRUE(nogood);
  p.transit.no_bus_records = small_record_count;
  p.transit.bus_array.reset();
  run();
  EXPECT_TRUE(nogood);
}

struct BusRuleTest : BusQuestionTest {
  BusRuleTest() : BusQuestionTest(rule_network()) {}
};

// Every stop of the network has commuter-rail routes only: "True" comes from a rule alone.
TEST_F(BusRuleTest, TheStreetRunOfTheBBranchAndTheFiveNamesCountAsBoth) {
  const std::pair<RuleRecord, uint8_t> cases[] = {
      {rule_kenmore, 2},      // line 2, stop 11
      {rule_blandford, 1},    // line 2, stop 12
      {rule_colburne, 1},     // line 2, stop 28
      {rule_wallingford, 2},  // line 2, stop 29
      {rule_museum, 1},       // the five names
      {rule_northeastern, 1},
      {rule_longwood_l, 1},  // an extra stop: no subway stop by the tables
      {rule_south_huntington, 1},
      {rule_fenwood_road, 1},
      {rule_longwood, 2},     // "longwood avenue" is not one of them
      {rule_malden_rail, 1},  // subway, and its bus record after this one
      {rule_malden_bus, 1},
  };
  for (const auto& [record, correct] : cases) {
    SCOPED_TRACE(record);
    rng.add(rule_record_count, record - 1);
    rng.add(4, 3);
    run();
    EXPECT_EQ(p.quiz.correct, correct);
  }
}

TEST_F(BusRuleTest, AListedNameWithRecordsIsJudgedAsItsRecordIs) {
  const std::tuple<int, const char*, uint8_t> cases[] = {
      {3, "Colburne", 1},            // listed False; its record is on the street run
      {15, "Museum", 1},             // listed False; one of the five names
      {9, "Wallingford", 2},         // listed False, and so is its record
      {11, "Blandford Street", 1},   // listed True, and so is its record
      {12, "Babcock Street", 1},     // no record: listed True
      {14, "Government Center", 2},  // no record: listed False
  };
  for (const auto& [k, shown, correct] : cases) {
    SCOPED_TRACE(shown);
    rng.add(rule_record_count, rule_kenmore - 1);
    rng.add(4, 0);
    rng.add(18, k - 1);
    run();
    EXPECT_EQ(d.question_string, std::string(shown) + " is  BOTH  a subway and bus stop?");
    EXPECT_EQ(p.quiz.correct, correct);
    expect_entry(static_cast<int16_t>(100 + k), 0);
  }
}

// The eighteen listed names on the shipped trailer. A name that no record has keeps its fixed
// answer; one that has records is judged by them as the record question judges it, which
// changes museum, pleasant and state to "True". The test also judges each name from data/
// itself, so a change of the data shows as a disagreement with the table.
TEST(BusQuestionShipped, EachListedNameIsAnsweredFromItsRecordsOrItsFixedAnswer) {
  const DataFiles& data = data_files();
  if (!data.present) GTEST_SKIP() << "data/ holds no route files yet";
  struct Listed {
    int k;
    const char* name;
    bool fixed;    // the list's own answer
    bool shipped;  // the answer on the shipped data
  };
  const Listed table[] = {
      {1, "allston street", false, false},  {2, "boston college", false, false},
      {3, "colburne", false, false},        {4, "fordham rd", false, false},
      {5, "long avenue", false, false},     {6, "mount hood", false, false},
      {7, "south street", false, false},    {8, "summit", false, false},
      {9, "wallingford", false, false},     {10, "warren", false, false},
      {11, "blandford street", true, true}, {12, "babcock street", true, true},
      {13, "charles", false, false},        {14, "government center", false, false},
      {15, "museum", false, true},          {16, "pleasant", false, true},
      {17, "science park", false, false},   {18, "state", false, true},
  };
  FixtureExecutable exe(shipped_executable());
  Program p;
  load_shipped_routes(p, exe.path());
  ASSERT_GT(p.transit.no_bus_records, 0);
  const history_array none{};
  std::ostringstream shown;
  for (const Listed& l : table) {
    SCOPED_TRACE(l.name);
    std::deque<int> draws = {0, 0, l.k - 1};  // record 1, a list question, name k
    p.rng.scripted = [&](int) {
      const int v = draws.front();
      draws.pop_front();
      return v;
    };
    const std::optional<Question> made = ask_if_bus(p.transit, answered(none, 0), p.rng, 2);
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(made->question_string, cap(l.name) + " is  BOTH  a subway and bus stop?");
    EXPECT_EQ(made->entry.line, 100 + l.k);
    const bool said = made->correct == 1;
    EXPECT_EQ(said, l.shipped);
    const bool by_data = has_routes(data, l.name) ? rules_say_both(data, l.name) : l.fixed;
    EXPECT_EQ(said, by_data) << "data/ judges it otherwise now: update the table";
    shown << "  " << l.k << "\t" << l.name << "\t" << (l.fixed ? "True" : "False") << " -> "
          << (said ? "True" : "False") << "\n";
  }
  file_close(p.transit.extra_bus_file);
  std::cout << "listed names, fixed answer -> answer on the shipped data:\n" << shown.str();
}

}  // namespace
