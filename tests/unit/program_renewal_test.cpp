// The one rule for renewing a program file: the new file's bytes, the kept file's colour byte.
#include "transit/program_renewal.h"

#include <gtest/gtest.h>

namespace {

// A program file: some program bytes, then a trailer with colour byte colour and mark as its
// last byte and as its record's second byte.
std::string program(char colour, char mark, size_t code = 14) {
  // 44955 bytes is the shortest length that counts as a trailer; the tests below use 44954 for a
  // file that is one byte short.
  std::string trailer(44955, 'd');
  trailer[0] = colour;
  trailer[1] = mark;
  trailer.back() = mark;
  return std::string(code, 'p') + trailer;
}

}  // namespace

TEST(ProgramRenewal, TheNewFileWithTheKeptColourByteOnly) {
  struct Case {
    const char* what;
    std::string fresh, kept, want;
  };
  const std::string no_trailer(44954, 'x');
  // The trailer is found from the end of the file, so the colour byte sits at offset 14 in a
  // default program and at 3000 in the longer one, and the kept file's size has no effect.
  // Comparing inside EXPECT_TRUE makes a failure print the case's name instead of two strings of
  // some 45,000 bytes.
  for (const Case& c : {
           Case{"monochrome kept, the rest new", program(1, 'b'), program(0, 'a'), program(0, 'b')},
           Case{"colour kept", program(0, 'b'), program(1, 'a'), program(1, 'b')},
           Case{"kept from a file of another size", program(1, 'b', 3000), program(0, 'a'),
                program(0, 'b', 3000)},
           Case{"nothing kept yet", program(1, 'b'), "", program(1, 'b')},
           Case{"kept file too short for a trailer", program(1, 'b'), no_trailer, program(1, 'b')},
           Case{"a damaged colour byte is not kept", program(0, 'b'), program(7, 'a'),
                program(0, 'b')},
           Case{"a new file without a trailer stays as it is", no_trailer, program(0, 'a'),
                no_trailer},
       })
    EXPECT_TRUE(renew_program_file(c.fresh, c.kept) == c.want) << c.what;
}

TEST(ProgramRenewal, AFileIsTheSameProgramWhenOnlyItsColourByteDiffers) {
  EXPECT_TRUE(same_program(program(0, 'a'), program(1, 'a')));
  EXPECT_TRUE(same_program(program(1, 'a'), program(1, 'a')));
  // The colours agree here; mark changes the byte after the colour and the last byte.
  EXPECT_FALSE(same_program(program(1, 'b'), program(1, 'a'))) << "the record's other bytes";
  std::string last = program(1, 'a');
  last.back() = 'z';
  EXPECT_FALSE(same_program(last, program(1, 'a'))) << "the last byte";
  std::string first = program(1, 'a');
  // This byte belongs to the program bytes ahead of the trailer, so the comparison covers the
  // whole file.
  first[0] = 'q';
  EXPECT_FALSE(same_program(first, program(1, 'a'))) << "the first byte";
  EXPECT_FALSE(same_program(program(1, 'a') + "x", program(1, 'a'))) << "a byte appended";
  EXPECT_FALSE(same_program(program(1, 'a', 13), program(1, 'a'))) << "one cut";
  EXPECT_FALSE(same_program("", "")) << "no trailer, no program";
  EXPECT_EQ(stored_setting(program(0, 'a')), 0);
  EXPECT_EQ(stored_setting(program(1, 'a')), 1);
  // Just 0 and 1 are settings; another value gives nullopt, as a missing trailer does.
  EXPECT_EQ(stored_setting(program(2, 'a')), std::nullopt);
  EXPECT_EQ(stored_setting(std::string(44954, '\0')), std::nullopt);
  // A file that is all trailer is long enough, and its first byte is then the colour byte.
  EXPECT_EQ(stored_setting(std::string(44955, '\0')), 0);
}
