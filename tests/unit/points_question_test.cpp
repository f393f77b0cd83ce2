/*
 * Scripts the random draws behind a question about a point of interest, then checks the question
 * text, its four choices and its history entry. The draws are queued in the order the question
 * uses them: the point out of 7, the slot of the right answer out of 4, then four records for each
 * attempt at the choices. Scripted values count from 0, so a slot draw of 2 puts the right answer
 * in slot 3.
 */
#include "questions/points_question.h"

#include <gtest/gtest.h>

#include "question_fixture.h"

namespace {

// Point numbers of the small network: the index lists block record k as point k + 1.
constexpr int point_amtrak = 2, point_durgin = 3, point_strawberries = 4, point_paul_revere = 5,
              point_trinity = 6, point_public_garden = 7;

struct PointsQuestionTest : GeneratorTest {
  void run() {
    new_question();
    take(ask_points(p.transit, history(), p.rng, 3));
  }
  // Scripts one attempt at the wrong choices: the four records drawn.
  void choice_attempt(std::initializer_list<SmallRecord> records) {
    // All four slots take a draw, the right one included, although the answer then replaces its
    // record; a script must supply that value too.
    for (SmallRecord r : records) rng.add(small_record_count, r - 1);
  }
  void expect_choices(const std::vector<std::string>& want) {
    for (int a = 1; a <= 4; ++a) EXPECT_EQ(p.quiz.answers[a], want[a - 1]) << "choice " << a;
  }
};

TEST_F(PointsQuestionTest, DurginParkIsAskedUnderItsOriginalName) {
  rng.add(7, point_durgin - 1);
  rng.add(4, 0);
  choice_attempt({rec_zoo, rec_kenmore, rec_lechmere, rec_va_hospital});
  run();
  EXPECT_FALSE(nogood);
  EXPECT_EQ(d.question_string, "What stop is the point of interest Original Durgin Park at?");
  EXPECT_EQ(d.numberchoice, 4);
  EXPECT_EQ(p.quiz.correct, 1);
  expect_choices({"government center", "kenmore", "lechmere", "va hospital"});
  EXPECT_EQ(entry().question_type, 3);
  EXPECT_EQ(entry().line, point_durgin) << "the point number, not the record number";
  EXPECT_EQ(entry().stop, 0);
}

TEST_F(PointsQuestionTest, StrawberriesIsAtHynesAndNoChoiceIsThePrudential) {
  rng.add(7, point_strawberries - 1);
  rng.add(4, 2);
  // One refused record discards the whole attempt, so four new draws follow, not just one for slot
  // 2.
  choice_attempt({rec_kenmore, rec_prudential, rec_zoo, rec_lechmere});  // prudential: refused
  choice_attempt({rec_kenmore, rec_museum, rec_zoo, rec_lechmere});
  run();
  EXPECT_EQ(d.question_string, "What stop is the point of interest Strawberries Records at?");
  EXPECT_EQ(p.quiz.correct, 3);
  expect_choices({"kenmore", "museum", "hynes convention ctr/ica", "lechmere"});
}

TEST_F(PointsQuestionTest, PaulRevereIsAtHaymarket) {
  rng.add(7, point_paul_revere - 1);
  rng.add(4, 3);
  // The second kenmore falls in slot 4, which the answer overwrites, so it is no duplicate and one
  // attempt is enough.
  choice_attempt({rec_kenmore, rec_prudential, rec_zoo, rec_kenmore});
  run();
  EXPECT_EQ(d.question_string, "What stop is the point of interest Paul Revere House at?");
  EXPECT_EQ(p.quiz.correct, 4);
  expect_choices({"kenmore", "prudential", "zoo", "haymarket"});
}

TEST_F(PointsQuestionTest, ArlingtonKeepsCopleyOutButNotTheOtherWayRound) {
  rng.add(7, point_public_garden - 1);
  rng.add(4, 1);
  choice_attempt({rec_copley, rec_zoo, rec_kenmore, rec_museum});  // copley: refused
  choice_attempt({rec_prudential, rec_zoo, rec_kenmore, rec_museum});
  run();
  expect_choices({"prudential", "arlington", "kenmore", "museum"});

  // Counts the first question as asked, so the second gets a history entry of its own.
  ++p.quiz.NO_QUESTIONS_ASKED;
  rng.add(7, point_trinity - 1);
  rng.add(4, 0);
  choice_attempt({rec_zoo, rec_arlington, rec_kenmore, rec_museum});
  run();
  EXPECT_FALSE(nogood);
  expect_choices({"copley", "arlington", "kenmore", "museum"});
}

TEST_F(PointsQuestionTest, FourDifferentChoicesAndTheRightSlotIsNotDrawn) {
  rng.add(7, point_amtrak - 1);
  rng.add(4, 1);
  choice_attempt({rec_kenmore, rec_zoo, rec_kenmore, rec_museum});            // two kenmores
  // The bus record reads "south station" like the answer in slot 2, so choices are compared by
  // their text and not by record number.
  choice_attempt({rec_south_station_bus, rec_zoo, rec_kenmore, rec_museum});  // the answer twice
  // The right slot's own draw, north station again, is replaced before the choices are compared.
  choice_attempt({rec_north_station_1, rec_north_station_2, rec_kenmore, rec_museum});
  run();
  EXPECT_FALSE(nogood);
  EXPECT_EQ(p.quiz.correct, 2);
  expect_choices({"north station", "south station", "kenmore", "museum"});
}

TEST_F(PointsQuestionTest, RepeatIsAPointAskedBeforeByItsNumber) {
  answered(3, point_amtrak, 0);
  answered(1, point_durgin, 0);  // another kind
  // Amtrak is refused as a repeat and only the point is drawn again, before the slot. Durgin
  // passes because its earlier entry has type 1, not 3.
  rng.add(7, point_amtrak - 1);
  rng.add(7, point_durgin - 1);
  rng.add(4, 0);
  choice_attempt({rec_zoo, rec_kenmore, rec_lechmere, rec_va_hospital});
  run();
  EXPECT_FALSE(nogood);
  EXPECT_EQ(entry().line, point_durgin);
}

TEST_F(PointsQuestionTest, ExhaustedPointsOrChoicesGiveNogood) {
  for (int16_t x = 1; x <= 7; ++x) answered(3, x, 0);
  rng.add(7, 0, 50);
  run();
  EXPECT_TRUE(nogood);

  p.quiz.NO_QUESTIONS_ASKED = 0;
  // With the count back at 0 the seven entries no longer make amtrak a repeat, so this run gets as
  // far as the choices.
  rng.add(7, point_amtrak - 1);
  rng.add(4, 0);
  // The answer takes slot 1 but slots 2 to 4 all stay zoo, so no attempt can succeed.
  for (int i = 0; i < 300; ++i) choice_attempt({rec_zoo, rec_zoo, rec_zoo, rec_zoo});
  run();
  EXPECT_TRUE(nogood);
}

TEST_F(PointsQuestionTest, NoPointsOrNoRecordsGiveNogoodWithoutADraw) {
  p.transit.number_points_interest = 0;
  run();
  EXPECT_TRUE(nogood);
  // The points are restored so that the second run fails for lack of records alone.
  p.transit.number_points_interest = 7;
  p.transit.no_bus_records = 0;
  run();
  EXPECT_TRUE(nogood);
}

}  // namespace
