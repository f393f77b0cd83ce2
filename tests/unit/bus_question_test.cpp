#include "questions/bus_question.h"

#include <gtest/gtest.h>

#include "question_fixture.h"

namespace {

struct BusQuestionTest : GeneratorTest {
  void run() {
    new_question();
    ask_if_bus(p, d, 2, nogood);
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

TEST_F(BusQuestionTest, ListQuestionReplacesTheDrawnRecordWithItsOwnAnswer) {
  const std::tuple<int, const char*, uint8_t> cases[] = {
      {15, "Museum", 2},  // "True" through its record, "False" through the list
      {11, "Blandford Street", 1}, {12, "Babcock Street", 1},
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

}  // namespace
