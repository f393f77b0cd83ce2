#pragma once
// A small network of bus-stop records, extra stops and points for the generator tests, and
// scripted random draws that check the range of every draw.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "questions/history.h"
#include "questions/question.h"
#include "questions/trivia.h"
#include "quiz/dispatcher.h"
#include "quiz/program.h"
#include "trailer_fixture.h"
#include "transit/network_tables.h"
#include "virtual_platform.h"

// Thrown when a generator draws more often than the test scripted.
struct DrawsExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The draws a test expects, in order: the range n of each Random(n) and the value it gives.
struct ScriptedDraws {
  std::deque<std::pair<int, int>> draws;
  int made = 0;

  void add(int n, int value, int times = 1) {
    for (int i = 0; i < times; ++i) draws.emplace_back(n, value);
  }
  void install(Program& p) {
    p.rng.scripted = [this](int n) {
      ++made;
      if (draws.empty()) throw DrawsExhausted("unscripted Random(" + std::to_string(n) + ")");
      const auto [want_n, value] = draws.front();
      draws.pop_front();
      EXPECT_EQ(n, want_n) << "draw " << made;
      return value;
    };
  }
};

// Bus-stop record k (from 1) of the small network, sorted by stop name.
enum SmallRecord {
  rec_park_street_edited = 1,  // extra stop "PARK STREET", bus 55
  rec_arlington,               // (1, 8) bus 9
  rec_blandford,               // (2, 12) commuter only
  rec_copley,                  // (1, 9) bus 9
  rec_kenmore,                 // (2, 11) bus 57
  rec_lechmere,                // (1, 1) bus 69
  rec_museum,                  // (1, 13) commuter only
  rec_north_station_1,         // (7, 6) C2
  rec_north_station_2,         // (7, 6) c3
  rec_park_street,             // (5, 8) bus 55
  rec_prudential,              // (1, 10) bus 39
  rec_quarry,                  // extra stop 44, bus 99
  rec_south_station_bus,       // (6, 10) bus 7
  rec_south_station_rail,      // (6, 10) C1
  rec_va_hospital,             // extra stop 1, bus 36
  rec_wallingford,             // (2, 29) commuter only
  rec_zoo,                     // extra stop 300, bus 22
  small_record_count = rec_zoo
};

inline bus_array_record small_rec(uint16_t lyne, uint16_t stop, const char* route) {
  return {lyne, stop, route, 1, static_cast<uint8_t>(lyne < 9), 'm', 0};
}

// The trailer of the small network: records above, extra stops 1..300, seven points.
inline TrailerContents small_network() {
  TrailerContents c;
  c.bus_stops = {
      small_rec(9, 2, "55"),  small_rec(1, 8, "9"),    small_rec(2, 12, "C4"),
      small_rec(1, 9, "9"),   small_rec(2, 11, "57"),  small_rec(1, 1, "69"),
      small_rec(1, 13, "C8"), small_rec(7, 6, "C2"),   small_rec(7, 6, "c3"),
      small_rec(5, 8, "55"),  small_rec(1, 10, "39"),  small_rec(9, 44, "99"),
      small_rec(6, 10, "7"),  small_rec(6, 10, "C1"),  small_rec(9, 1, "36"),
      small_rec(2, 29, "C4"), small_rec(9, 300, "22"),
  };
  c.extra_stops.assign(300, "unused");
  c.extra_stops[0] = "va hospital";
  c.extra_stops[1] = "PARK STREET";
  c.extra_stops[43] = "quarry";
  c.extra_stops[299] = "zoo";
  c.points = {
      {"amtrak", "south station"},
      {"durgin park restaurant", "government center"},
      {"strawberries records", "kenmore"},
      {"paul revere house", "north station"},
      {"trinity church", "copley"},
      {"public garden", "arlington"},
      {"christian science center", "prudential"},
  };
  // The index lists the points in another order than the block, as the shipped one does.
  c.points_index = {7, 1, 2, 3, 4, 5, 6};
  return c;
}

// Bus-stop record k (from 1) of the network for the fixed rules, sorted by stop name: every
// stop has commuter-rail routes only, so that a rule alone can make it a bus stop.
enum RuleRecord {
  rule_blandford = 1,     // (2, 12): the first stop of the B branch's street run
  rule_colburne,          // (2, 28): its last
  rule_fenwood_road,      // (1, 16): one of the five names that always count as both
  rule_kenmore,           // (2, 11): just before the street run
  rule_longwood,          // (1, 14) "longwood avenue": a subway stop like the others
  rule_longwood_l,        // extra stop 1 "longwood avenuel": the name as the five have it
  rule_malden_rail,       // (7, 2) C3: a commuter-rail record before ...
  rule_malden_bus,        // (7, 2) 99: ... a bus record of the same stop
  rule_museum,            // (1, 13)
  rule_northeastern,      // (1, 12)
  rule_south_huntington,  // (1, 17)
  rule_wallingford,       // (2, 29): just after the street run
  rule_record_count = rule_wallingford
};

// The trailer of the network for the fixed rules.
inline TrailerContents rule_network() {
  TrailerContents c;
  c.bus_stops = {
      small_rec(2, 12, "C1"), small_rec(2, 28, "C1"), small_rec(1, 16, "C1"),
      small_rec(2, 11, "C1"), small_rec(1, 14, "C1"), small_rec(9, 1, "C1"),
      small_rec(7, 2, "C3"),  small_rec(7, 2, "99"),  small_rec(1, 13, "C1"),
      small_rec(1, 12, "C1"), small_rec(1, 17, "C1"), small_rec(2, 29, "C1"),
  };
  c.extra_stops = {"longwood avenuel"};
  return c;
}

// Loads contents into p as start-up would: the tables, the records, the index and the file.
inline void load_trailer_contents(Program& p, const TrailerContents& c, const std::string& path) {
  build_network_tables(p.transit);
  use_executable(p, path);
  p.transit.bus_array = std::make_unique<bus_array_t>();
  for (size_t k = 0; k < c.bus_stops.size(); ++k) (*p.transit.bus_array)[k + 1] = c.bus_stops[k];
  p.transit.no_bus_records = static_cast<int16_t>(c.bus_stops.size());
  for (size_t k = 0; k < c.points_index.size(); ++k)
    p.transit.pointkeyarray[k + 1].logical_index = c.points_index[k];
  p.transit.number_points_interest = static_cast<int16_t>(c.points_index.size());
}

// The generator tests' common ground: a program on the small network (or the network a test
// gives) with scripted draws. What a generator returns is taken into the quiz as the
// dispatcher takes it.
struct GeneratorTest : ::testing::Test {
  Program p;
  TrailerContents contents;
  FixtureExecutable exe;
  ScriptedDraws rng;
  Question d;  // the question last made, empty when none was
  bool nogood = false;

  explicit GeneratorTest(TrailerContents network = small_network())
      : contents(std::move(network)), exe(contents) {}

  void SetUp() override {
    load_trailer_contents(p, contents, exe.path());
    rng.install(p);
  }
  void TearDown() override {
    file_close(p.transit.extra_bus_file);
    file_close(p.transit.brix);
    EXPECT_TRUE(rng.draws.empty()) << rng.draws.size() << " scripted draws left";
  }
  // The answered questions, as the dispatcher hands them to a generator.
  answered_history history() const {
    return ::answered(p.quiz.HISTORY_ARRAY, p.quiz.NO_QUESTIONS_ASKED);
  }
  // Takes what a generator returned: nogood when nothing, else the question into the quiz.
  void take(const std::optional<Question>& made) {
    nogood = !made;
    d = made.value_or(Question{});
    if (made) take_question(p.quiz, *made);
  }
  // Records an answered question.
  void answered(uint8_t kind, int16_t line, uint8_t stop) {
    p.quiz.HISTORY_ARRAY[++p.quiz.NO_QUESTIONS_ASKED] = {kind, line, stop};
  }
  // The contract's state on entry to a generator.
  void new_question() {
    nogood = false;
    p.quiz.correct = p.quiz.secondcorrect = p.quiz.thirdcorrect = 0;
  }
  const history_record_type& entry() const {
    return p.quiz.HISTORY_ARRAY[p.quiz.NO_QUESTIONS_ASKED + 1];
  }
};

// The whole quiz on the small network: the virtual platform, the trivia table, the colour set.
struct QuizOnSmallNetwork : GeneratorTest {
  VirtualPlatform v;
  void SetUp() override {
    GeneratorTest::SetUp();
    p.console.platform = &v;
    fill_trivia_table(p.quiz.trivia);
    set_palette(p.palette, true);
  }
};
