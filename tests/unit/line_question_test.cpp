#include "questions/line_question.h"

#include <gtest/gtest.h>

#include "question_fixture.h"

namespace {

const std::string green_e = "GREEN E Heath LINE", green_b = "GREEN B Boston College LINE",
                  red = "RED LINE", orange = "ORANGE LINE", blue = "BLUE LINE",
                  commuter = "COMMUTER RAIL";

struct LineQuestionTest : GeneratorTest {
  explicit LineQuestionTest(TrailerContents network = small_network())
      : GeneratorTest(std::move(network)) {}
  // Scripts the draws that pick label `line` (9: the commuter rail through the first branch).
  void pick_label(int line) {
    if (line <= 4) {
      rng.add(9, 0);
      rng.add(4, line - 1);
    } else if (line == 9) {
      rng.add(9, 2);
      rng.add(4, 0);
    } else {
      rng.add(9, 8);
      rng.add(4, 3);
      rng.add(5, line - 5);
    }
  }
  void run() {
    new_question();
    take(ask_line(p.transit, history(), p.rng, 1));
  }
  void expect_choices(const std::string& a1, const std::string& a2, const std::string& a3) {
    EXPECT_EQ(p.quiz.answers[1], a1);
    EXPECT_EQ(p.quiz.answers[2], a2);
    EXPECT_EQ(p.quiz.answers[3], a3);
  }
};

TEST_F(LineQuestionTest, TransferStationTakesTheOtherFamilyAndTheCommuterRailAsRight) {
  pick_label(7);
  rng.add(19, 5);  // north station, a commuter-rail stop as well
  rng.add(3, 1);   // the right label in slot 2
  rng.add(9, 0);   // slot 1: GREEN E, which serves it too
  rng.add(9, 6);   // slot 3: ORANGE again, refused
  rng.add(9, 8);   // slot 3: COMMUTER RAIL
  run();
  EXPECT_FALSE(nogood);
  EXPECT_EQ(d.question_string, "What line is North Station a stop on?");
  EXPECT_EQ(d.numberchoice, 3);
  expect_choices(green_e, orange, commuter);
  EXPECT_EQ(p.quiz.correct, 2);
  EXPECT_EQ(p.quiz.secondcorrect, 1);
  EXPECT_EQ(p.quiz.thirdcorrect, 3) << "its records have commuter-rail routes: a third right key";
  EXPECT_EQ(entry().question_type, 1);
  EXPECT_EQ(entry().line, 7);
  EXPECT_EQ(entry().stop, 6);
}

TEST_F(LineQuestionTest, OneGreenLabelAtMostEvenForAStopOnEveryBranch) {
  pick_label(1);
  rng.add(19, 1);  // science park, on all four Green branches
  rng.add(3, 0);
  for (int v : {1, 2, 3, 0, 4}) rng.add(9, v);  // slot 2: three Greens and GREEN E refused
  for (int v : {5, 3, 7}) rng.add(9, v);        // slot 3: RED and a Green refused
  run();
  expect_choices(green_e, red, blue);
  EXPECT_EQ(p.quiz.correct, 1);
  EXPECT_EQ(p.quiz.secondcorrect, 0);
}

TEST_F(LineQuestionTest, SlotStaysEmptyAfterThirtyRefusedDraws) {
  pick_label(5);
  rng.add(18, 7);  // park street
  rng.add(3, 2);
  rng.add(9, 0);                                   // slot 1: GREEN E, right as well
  for (int i = 0; i < 30; ++i) rng.add(9, i % 6);  // slot 2: only Green and Red labels
  run();
  EXPECT_FALSE(nogood);
  expect_choices(green_e, "", red);
  EXPECT_EQ(p.quiz.correct, 3);
  EXPECT_EQ(p.quiz.secondcorrect, 1);
}

struct CommuterLabelCase {
  int line;
  int stop;
  const char* question;
  bool right;  // COMMUTER RAIL, offered in slot 2, is right as well
};

// The stop's own records decide: wherever they stand among the sorted records, and whichever
// of them carries the commuter-rail route.
TEST_F(LineQuestionTest, CommuterRailLabelIsRightWhereARecordOfTheStopIsACommuterRoute) {
  const CommuterLabelCase cases[] = {
      {6, 10, "What line is South Station a stop on?", true},  // after a bus record of the stop
      {2, 12, "What line is Blandford Street a stop on?", true},
      {1, 13, "What line is Museum a stop on?", true},
      {2, 29, "What line is Wallingford a stop on?", true},  // the second last record
      {7, 6, "What line is North Station a stop on?", true},
      {5, 8, "What line is Park Street a stop on?", false},  // a bus route only
      {1, 1, "What line is Lechmere a stop on?", false},     // the bus record names (1, 1)
      {1, 9, "What line is Copley a stop on?", false},
      {8, 1, "What line is Wonderland a stop on?", false},  // no record at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    pick_label(c.line);
    rng.add(p.transit.lengthoflyne[c.line], c.stop - 1);
    rng.add(3, 0);
    rng.add(9, 8);                    // slot 2: COMMUTER RAIL
    rng.add(9, c.line == 8 ? 6 : 7);  // slot 3: BLUE, or ORANGE on the Blue Line
    run();
    EXPECT_EQ(d.question_string, c.question);
    EXPECT_EQ(p.quiz.answers[2], commuter);
    EXPECT_EQ(p.quiz.correct, 1);
    EXPECT_EQ(p.quiz.secondcorrect, c.right ? 2 : 0);
    EXPECT_EQ(p.quiz.thirdcorrect, 0);
    EXPECT_TRUE(rng.draws.empty());
  }
}

struct StopDrawCase {
  int line;
  std::vector<int> draws;  // values of Random(lengthoflyne)
  int stop;
  const char* question;
  uint8_t secondcorrect;  // with ORANGE in slot 2 and BLUE (RED on the Blue Line) in slot 3
};

TEST_F(LineQuestionTest, GreenTrunkStopsAreDrawnAgainOnTheBranchesThatShareThem) {
  const StopDrawCase cases[] = {
      {2, {0, 3, 4}, 5, "What line is Government Center a stop on?", 3},
      {4, {2, 10}, 11, "What line is Kenmore a stop on?", 0},
      {3, {0, 1, 2}, 3, "What line is North Station a stop on?", 2},
      {8, {0}, 1, "What line is Wonderland a stop on?", 0},
      {1, {0}, 1, "What line is Lechmere a stop on?", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    pick_label(c.line);
    for (int v : c.draws) rng.add(p.transit.lengthoflyne[c.line], v);
    rng.add(3, 0);
    rng.add(9, 6);
    rng.add(9, c.line == 8 ? 4 : 7);
    run();
    EXPECT_EQ(d.question_string, c.question);
    EXPECT_EQ(entry().line, c.line);
    EXPECT_EQ(entry().stop, c.stop);
    EXPECT_EQ(p.quiz.secondcorrect, c.secondcorrect);
    EXPECT_TRUE(rng.draws.empty());
  }
}

TEST_F(LineQuestionTest, StopAskedThroughAnotherLineIsARepeatButOtherKindsDoNotCount) {
  answered(1, 5, 8);  // park street, asked through the Red Line
  answered(2, 8, 1);  // a subway-and-bus entry with the numbers of wonderland
  pick_label(1);
  rng.add(19, 5);  // park street again, through GREEN E: a repeat
  pick_label(8);
  rng.add(12, 0);  // wonderland
  rng.add(3, 0);
  rng.add(9, 6);
  rng.add(9, 4);
  run();
  EXPECT_FALSE(nogood);
  EXPECT_EQ(d.question_string, "What line is Wonderland a stop on?");
  expect_choices(blue, orange, red);
}

TEST_F(LineQuestionTest, CommuterRailEntryNamesLineOneStopOne) {
  answered(1, 1, 1);   // an earlier commuter-rail question
  answered(1, 6, 10);  // south station through the Braintree branch
  pick_label(1);
  rng.add(19, 0);  // lechmere, named by the entry (1, 1): a repeat
  pick_label(9);
  rng.add(small_record_count, rec_lechmere - 1);  // record (1, 1): a repeat
  pick_label(9);
  rng.add(small_record_count, rec_south_station_rail - 1);  // (6, 10), asked before: a repeat
  pick_label(9);
  rng.add(small_record_count, rec_copley - 1);  // (1, 9): line 1 alone is no repeat
  p.quiz.answers[3] = p.quiz.answers[6] = "old";
  run();
  EXPECT_FALSE(nogood);
  EXPECT_EQ(d.question_string, "Is Copley a commuter rail stop?");
  EXPECT_EQ(d.numberchoice, 2);
  expect_choices("True ", "False ", "");
  EXPECT_EQ(p.quiz.answers[6], "");
  EXPECT_EQ(p.quiz.correct, 2);
  EXPECT_EQ(entry().question_type, 1);
  EXPECT_EQ(entry().line, 1);
  EXPECT_EQ(entry().stop, 1);

  // Its entry does not name the stop, so the same record may be asked again.
  ++p.quiz.NO_QUESTIONS_ASKED;
  pick_label(9);
  rng.add(small_record_count, rec_copley - 1);
  run();
  EXPECT_FALSE(nogood);
  EXPECT_EQ(d.question_string, "Is Copley a commuter rail stop?");
}

TEST_F(LineQuestionTest, CommuterRailAnswerComesFromEveryRecordOfTheStop) {
  const std::pair<SmallRecord, uint8_t> cases[] = {
      {rec_south_station_bus, 1},   // the commuter route is further up the run
      {rec_south_station_rail, 1},  // drawn on the commuter route, after a bus route
      {rec_north_station_1, 1},     // "C2"
      {rec_north_station_2, 1},     // "c3": lower case counts
      {rec_museum, 1},
      {rec_park_street, 2},         // bus only, between other stops
      {rec_park_street_edited, 2},  // bus only, first record
      {rec_zoo, 2},                 // bus only, last record
  };
  for (const auto& [record, right] : cases) {
    SCOPED_TRACE(record);
    pick_label(9);
    rng.add(small_record_count, record - 1);
    run();
    EXPECT_EQ(p.quiz.correct, right);
    EXPECT_EQ(d.numberchoice, 2);
  }
}

TEST_F(LineQuestionTest, HundredRepeatsGiveNogood) {
  answered(1, 6, 10);
  for (int i = 0; i < 100; ++i) {
    pick_label(9);
    rng.add(small_record_count, rec_south_station_bus - 1);
  }
  run();
  EXPECT_TRUE(nogood);
}

TEST_F(LineQuestionTest, NoBusRecordsMakesEveryCommuterAttemptARepeat) {
  p.transit.no_bus_records = 0;
  pick_label(9);  // no record to draw: nothing more is drawn
  pick_label(8);
  rng.add(12, 11);  // bowdoin
  rng.add(3, 2);
  rng.add(9, 0);
  rng.add(9, 6);
  run();
  EXPECT_FALSE(nogood);
  EXPECT_EQ(d.question_string, "What line is Bowdoin a stop on?");
  expect_choices(green_e, orange, blue);

  for (int i = 0; i < 100; ++i) pick_label(9);
  run();
  EXPECT_TRUE(nogood);
}

struct LineRuleTest : LineQuestionTest {
  LineRuleTest() : LineQuestionTest(rule_network()) {}
};

// Malden Center's commuter-rail record sorts before its bus record: drawn on the bus record,
// the walk goes down to the start of the stop's run and finds the commuter route there.
TEST_F(LineRuleTest, CommuterRailQuestionWalksDownToTheStartOfTheStopsRun) {
  for (RuleRecord record : {rule_malden_bus, rule_malden_rail}) {
    SCOPED_TRACE(record);
    pick_label(9);
    rng.add(rule_record_count, record - 1);
    run();
    EXPECT_EQ(d.question_string, "Is Malden Center a commuter rail stop?");
    EXPECT_EQ(p.quiz.correct, 1);
  }

  // And the same run makes COMMUTER RAIL a right choice of the line question about the stop.
  pick_label(7);
  rng.add(19, 1);  // malden center
  rng.add(3, 0);
  rng.add(9, 8);  // slot 2: COMMUTER RAIL
  rng.add(9, 7);  // slot 3: BLUE
  run();
  EXPECT_EQ(d.question_string, "What line is Malden Center a stop on?");
  expect_choices(orange, commuter, blue);
  EXPECT_EQ(p.quiz.secondcorrect, 2);
}

}  // namespace
