/*
 * Checks the stop-name tables that build_network_tables fills in a Transit. The fixture builds
 * them anew before each test; the tests then read names through systm_name and line lengths from
 * lengthoflyne, counting lines and stops from 1. Expected values come from literals in the tests
 * and from a tab-separated list under tests/support. Further tests check rules over whole lines:
 * no gaps, no repeats within a line, equal names along shared stretches, and an empty name for a
 * read outside the tables.
 */
#include "transit/network_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct NetworkTables : ::testing::Test {
  Transit t;
  // gtest makes a new fixture object for each test, so a test may rebuild or change t without
  // affecting the others.
  void SetUp() override { build_network_tables(t); }
};

TEST_F(NetworkTables, EachLineHasItsStopCountTerminalsAndNoGaps) {
  struct Line {
    int line, stops;
    const char *first, *last;
  };
  const Line lines[] = {
      {1, 19, "lechmere", "heath street"},     {2, 32, "lechmere", "boston college"},
      {3, 24, "lechmere", "cleveland circle"}, {4, 24, "lechmere", "riverside"},
      {5, 18, "alewife", "mattapan"},          {6, 18, "alewife", "braintree"},
      {7, 19, "oak grove", "forest hills"},    {8, 12, "wonderland", "bowdoin"},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(t.lengthoflyne[l.line], l.stops);
    EXPECT_EQ(systm_name(t, l.line, 1), l.first);
    EXPECT_EQ(systm_name(t, l.line, l.stops), l.last);
    for (int s = 1; s <= l.stops; ++s) EXPECT_FALSE(systm_name(t, l.line, s).empty()) << s;
    for (int s = l.stops + 1; s <= 33; ++s) EXPECT_TRUE(systm_name(t, l.line, s).empty()) << s;
  }
}

// The published network, one stop a row (line, stop number, name), kept beside the tests so
// that a misspelt or misplaced name in the built-in tables shows as a difference.
struct PublishedStop {
  int line, stop;
  std::string name;
};

std::vector<PublishedStop> published_stops() {
  // Going up twice from tests/unit/network_tables_test.cpp gives tests, then support is added. The
  // path starts from the source file's own path, so that path must still resolve when the test
  // runs.
  const auto path =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "support" / "subway_lines.tsv";
  std::ifstream in(path);
  std::vector<PublishedStop> out;
  std::string row;
  std::getline(in, row);  // header
  while (std::getline(in, row)) {
    std::istringstream fields(row);
    PublishedStop s;
    std::string line, stop;
    std::getline(fields, line, '\t');
    std::getline(fields, stop, '\t');
    // With no delimiter given, the name takes the rest of the row, blanks included.
    std::getline(fields, s.name);
    s.line = std::stoi(line);
    s.stop = std::stoi(stop);
    out.push_back(s);
  }
  return out;
}

TEST_F(NetworkTables, EveryNameIsThePublishedOneCharacterForCharacter) {
  const auto published = published_stops();
  // A file that cannot be opened gives an empty list, and the loop below would then pass without
  // comparing anything. The total is the sum of the line lengths: 19+32+24+24+18+18+19+12 = 166.
  ASSERT_EQ(published.size(), 166u) << "subway_lines.tsv not found or short";
  int rows_of_line[nolynes + 1] = {};
  for (const PublishedStop& s : published) {
    EXPECT_EQ(systm_name(t, s.line, s.stop), s.name) << "line " << s.line << " stop " << s.stop;
    ++rows_of_line[s.line];
  }
  // The name comparison goes from the list to the tables only; equal counts also rule out a stop
  // that the tables hold and the list lacks.
  for (int l = 1; l <= nolynes; ++l) EXPECT_EQ(t.lengthoflyne[l], rows_of_line[l]) << l;
}

TEST_F(NetworkTables, NamedStopsSitWhereTheQuizExpectsThem) {
  struct Stop {
    int line, stop;
    const char* name;
  };
  const Stop stops[] = {
      {5, 17, "ashmont"},
      {5, 18, "mattapan"},
      {6, 18, "braintree"},
      {2, 32, "boston college"},
      {3, 17, "summit ave brookine"},
      {2, 25, "summit avenue"},
      {2, 16, "st paul-buick street"},
      {3, 15, "st paul"},
      {1, 14, "longwood avenue"},
      {4, 13, "longwood"},
      {2, 30, "chestnut hill avenue"},
      {4, 18, "chestnut hill"},
      {2, 10, "hynes convention ctr/ica"},
      {5, 13, "jfk/umass"},
      {7, 11, "ne medical center"},
      {1, 18, "back of the hill"},
  };
  for (const Stop& s : stops) EXPECT_EQ(systm_name(t, s.line, s.stop), s.name);
}

TEST_F(NetworkTables, SharedStationsAreSpelledAlikeAndFirstFoundWhereExpected) {
  // The first (line, stop) at which a name turns up, scanning lines then stops upwards.
  auto first_of = [&](const std::string& name) {
    for (int l = 1; l <= nolynes; ++l)
      for (int s = 1; s <= t.lengthoflyne[l]; ++s)
        if (systm_name(t, l, s) == name) return std::pair{l, s};
    // Stops count from 1, so {0, 0} cannot be mistaken for a place in the tables.
    return std::pair{0, 0};
  };
  EXPECT_EQ(first_of("park street"), std::pair(1, 6));
  EXPECT_EQ(first_of("state"), std::pair(7, 8));
  EXPECT_EQ(first_of("downtown crossing"), std::pair(5, 9));
  EXPECT_EQ(systm_name(t, 8, 10), "state");
  EXPECT_EQ(systm_name(t, 8, 11), "government center");
  EXPECT_EQ(systm_name(t, 7, 6), "north station");
  EXPECT_EQ(systm_name(t, 7, 7), "haymarket");
  EXPECT_EQ(systm_name(t, 6, 8), "park street");
  for (int l = 2; l <= 4; ++l)
    for (int s = 1; s <= 11; ++s) EXPECT_EQ(systm_name(t, l, s), systm_name(t, 2, s));
  for (int s = 1; s <= 9; ++s) EXPECT_EQ(systm_name(t, 1, s), systm_name(t, 2, s));
  for (int s = 1; s <= 13; ++s) EXPECT_EQ(systm_name(t, 5, s), systm_name(t, 6, s));
  EXPECT_NE(systm_name(t, 5, 14), systm_name(t, 6, 14));
}

TEST_F(NetworkTables, HoldsLowerCaseNamesWithoutRepeatsWithinALine) {
  int entries = 0;
  std::set<std::string> distinct;
  for (int l = 1; l <= nolynes; ++l) {
    std::set<std::string> on_line;
    for (int s = 1; s <= t.lengthoflyne[l]; ++s) {
      const std::string& name = systm_name(t, l, s);
      // The limit is reached: "hynes convention ctr/ica" has exactly 24 characters.
      EXPECT_LE(name.size(), 24u) << name;
      for (char ch : name) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << name;
      EXPECT_EQ(name.find("  "), std::string::npos) << name;
      EXPECT_NE(name.front(), ' ') << name;
      EXPECT_NE(name.back(), ' ') << name;
      EXPECT_TRUE(on_line.insert(name).second) << name << " twice on line " << l;
      distinct.insert(name);
      ++entries;
    }
  }
  EXPECT_EQ(entries, 166);
  EXPECT_EQ(distinct.size(), 116u);
}

TEST_F(NetworkTables, ReadsOutsideTheTablesGiveTheEmptyName) {
  EXPECT_TRUE(systm_name(t, 0, 1).empty());
  EXPECT_TRUE(systm_name(t, 9, 1).empty());
  EXPECT_TRUE(systm_name(t, 1, 0).empty());
  EXPECT_TRUE(systm_name(t, 2, 33).empty());
  EXPECT_TRUE(systm_name(t, 2, 34).empty());
  // Before build_network_tables runs, a Transit must already answer with empty names.
  Transit unbuilt;
  EXPECT_TRUE(systm_name(unbuilt, 1, 1).empty());
  build_network_tables(t);  // building twice gives the same tables
  EXPECT_EQ(t.lengthoflyne[2], 32);
  EXPECT_EQ(systm_name(t, 4, 18), "chestnut hill");
}

}  // namespace
