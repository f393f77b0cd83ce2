// The seed as the player writes it, and the draws one seed gives on every standard library.
#include "runtime/seed.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/random.h"

namespace {

TEST(Seed, OnlyDecimalDigitsUpToTheLargestSeedAreASeed) {
  struct Case {
    const char* text;
    std::optional<uint32_t> seed;
  };
  for (const Case& c :
       {Case{"0", 0U}, Case{"42", 42U}, Case{"007", 7U}, Case{"4294967295", largest_seed},
        Case{"4294967296", std::nullopt}, Case{"99999999999999999999999", std::nullopt},
        Case{"", std::nullopt}, Case{"-1", std::nullopt}, Case{"+1", std::nullopt},
        Case{" 1", std::nullopt}, Case{"1 ", std::nullopt}, Case{"1e3", std::nullopt},
        Case{"0x10", std::nullopt}, Case{"12a", std::nullopt}}) {
    EXPECT_EQ(parse_seed(c.text), c.seed) << '"' << c.text << '"';
  }
}

// The numbers are the engine's standard sequence taken as the quiz takes it, so a standard
// library whose distribution draws differently cannot change a seed's quiz.
TEST(Seed, ASeedGivesTheSameDrawsEverywhere) {
  Randomizer r;
  Randomize(r, 5489);
  std::vector<int> draws;
  for (const int n : {1000, 1000, 1000, 7, 3, 1, 0}) draws.push_back(Random(r, n));
  // mt19937's first outputs for 5489: 3499211612, 581869302, 3890346734, 3586334585, 545404204.
  EXPECT_EQ(draws, (std::vector<int>{612, 302, 734, 3586334585 % 7, 545404204 % 3, 0, 0}));
}

// A draw above the last whole multiple of n is drawn again: 2^30 + 1 fits three times in 2^32,
// so about a quarter of the draws go.
TEST(Seed, DrawsAboveTheLastWholeMultipleAreDrawnAgain) {
  Randomizer r;
  Randomize(r, 1);
  Randomizer engine_alone;
  Randomize(engine_alone, 1);
  constexpr int n = (1 << 30) + 1;
  for (int i = 0; i < 50; ++i) {
    const int drawn = Random(r, n);
    uint32_t raw = 0;
    do raw = static_cast<uint32_t>(engine_alone.engine());
    while (raw >= 3 * static_cast<uint64_t>(n));
    ASSERT_EQ(drawn, static_cast<int>(raw % n)) << "draw " << i;
  }
}

}  // namespace
