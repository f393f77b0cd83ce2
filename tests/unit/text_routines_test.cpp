#include "questions/text_routines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  std::string in, out;
};

TEST(Cap, GivesTheDisplayFormOfEachName) {
  const NameCase cases[] = {
      // Names from the program's own data.
      {"park street", "Park Street"},
      {"bu east", "BU East"},
      {"ne medical center", "NE Medical Center"},
      {"back of the hill", "Back of the Hill"},
      {"summit ave brookine", "Summit ave Brookine"},
      {"st paul-buick street", "ST Paul-buick Street"},
      {"jfk/umass", "Jfk/umass"},
      {"hynes convention ctr/ica", "Hynes Convention Ctr/ica"},
      {"original Durgin Park", "Original Durgin Park"},
      {"copley", "Copley"},
      {"Reservoir and Chestnut Hill Avenue", "Reservoir and Chestnut Hill Av"},  // cut to 30
      // Already in capitals: unchanged, nothing is ever lowered.
      {"GREEN E", "GREEN E"},
      {"True ", "True "},
      {"BOTH SUBWAY AND BUS", "BOTH SUBWAY AND BUS"},
      // Edges.
      {"", ""},
      {"a", "A"},
      {"ab", "Ab"},  // a lone two-letter word: only the first letter
      {"ab cd", "AB Cd"},
      {"a bc def", "A bc Def"},  // one letter, then a short inner word
      {"abc de", "Abc De"},      // three letters keep their later letters low
      {"abc defg hi", "Abc Defg Hi"},
      {" park", " Park"},  // a leading blank: the letter after it starts a word
      {"x  yz", "X  Yz"},  // two blanks: the second one starts the word
      {"9th street", "9th Street"},
      {"caf\xe9 bar", "Caf\xe9 Bar"},  // bytes from 0x80 up are left alone
      {"a\tb cd", "A\tb Cd"},          // a tab is no separator
  };
  for (const NameCase& c : cases) EXPECT_EQ(cap(c.in), c.out) << "cap(\"" << c.in << "\")";
}

TEST(Cap, KeepsOnlyTheFirstThirtyCharacters) {
  const std::string name = "massachusetts avenue and park street";  // 36 characters
  EXPECT_EQ(cap(name), "Massachusetts Avenue and Park ");
  EXPECT_EQ(cap(name).size(), 30u);
  // The cut happens first: a word cut at character 30 is the last word and is raised.
  EXPECT_EQ(cap("aaaaaaaaaaaaaaaaaaaaaaaaaa bcd efg"), "Aaaaaaaaaaaaaaaaaaaaaaaaaa Bcd");
}

TEST(Editstring, TrimsBlanksAndLowersCapitals) {
  const NameCase cases[] = {
      {"", ""},
      {"     ", ""},
      {"  Park Street  ", "park street"},
      {"park street", "park street"},
      {"ROUTE 1-A/B.", "route 1-a/b."},
      {"\tPark\t", "\tpark\t"},  // only blanks are trimmed
      {" \xc9"
       "COLE ",
       "\xc9"
       "cole"},
      {"Z@[`{", "z@[`{"},  // the neighbours of the letter ranges stay
  };
  for (const NameCase& c : cases) {
    std::string s = c.in;
    Editstring(s);
    EXPECT_EQ(s, c.out) << "Editstring(\"" << c.in << "\")";
  }
}

}  // namespace
