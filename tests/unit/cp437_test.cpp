// Code page 437 on a terminal whose locale is not UTF-8: every glyph falls back to one ASCII
// character, the line and block glyphs as ncurses draws them without line drawing.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/text_split.h"
#include "terminal/frame_writer.h"

namespace {

// Code page 437 as IBM defines it and Unicode publishes it, with the pictures of the control
// codes 1-31 and 127 that the console shows (its code 0 is a blank): tests/support/cp437.tsv.
std::vector<char32_t> standard_cp437() {
  std::ifstream in(ZARNIP_SUPPORT_DIR "/cp437.tsv");
  std::vector<char32_t> table;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = split_line(line, '\t');
    if (fields.size() != 3) {
      ADD_FAILURE() << "not code, unicode and name: " << line;
      continue;
    }
    const std::string& code = fields[0];
    const std::string& unicode = fields[1];
    EXPECT_EQ(std::stoi(code, nullptr, 16), static_cast<int>(table.size())) << line;
    table.push_back(static_cast<char32_t>(std::stoul(unicode.substr(2), nullptr, 16)));
  }
  return table;
}

// Every code, also those the quiz never draws, shows its standard glyph, and every glyph of the
// upper half is read back as its code when typed.
TEST(Cp437Unicode, EveryCodeShowsItsStandardGlyph) {
  const std::vector<char32_t> table = standard_cp437();
  ASSERT_EQ(table.size(), 256U);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(static_cast<uint32_t>(cp437_to_unicode(static_cast<uint8_t>(code))),
              static_cast<uint32_t>(table[code]))
        << "code " << code;
    std::string utf8, want;
    append_cp437_utf8(utf8, static_cast<uint8_t>(code));
    append_utf8(want, table[code]);
    EXPECT_EQ(utf8, want) << "code " << code;
    if (code >= 128) {
      EXPECT_EQ(unicode_to_cp437(table[code]), code);
    }
  }
}

TEST(Cp437Ascii, NearestAsciiOfTheGlyphs) {
  struct Case {
    uint8_t code;
    char ascii;
  };
  const Case cases[] = {
      {'A', 'A'},  {' ', ' '}, {'~', '~'}, {0, ' '},   {1, 'o'},   {24, '^'},  {25, 'v'},
      {26, '>'},   {27, '<'},  {127, '^'}, {128, 'C'}, {130, 'e'}, {154, 'U'}, {164, 'n'},
      {176, '#'},  {177, ':'}, {178, '#'}, {179, '|'}, {186, '|'}, {191, '+'}, {192, '+'},
      {196, '-'},  {197, '+'}, {201, '+'}, {205, '='}, {217, '+'}, {218, '+'}, {219, '#'},
      {220, '#'},  {223, '#'}, {224, 'a'}, {227, '*'}, {241, '#'}, {242, '>'}, {243, '<'},
      {248, '\''}, {250, '.'}, {254, '#'}, {255, ' '},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_to_ascii(c.code), c.ascii) << int(c.code);
  for (int code = 0; code < 256; ++code) {
    const char a = cp437_to_ascii(static_cast<uint8_t>(code));
    EXPECT_TRUE(a >= ' ' && a <= '~') << code;  // printable, one byte
  }
}

TEST(Cp437Ascii, FramesWithoutUtf8SendOneByteAGlyph) {
  total_screen_t cells{};
  cell(cells, 1, 1) = {219, 0x07};
  cell(cells, 2, 1) = {201, 0x07};
  cell(cells, 3, 1) = {205, 0x07};
  cell(cells, 4, 1) = {'x', 0x07};
  ShownScreen shown;
  EXPECT_EQ(write_frame(shown, Frame{cells, 1, 1, false}, ColourTier::basic16, true, {}, false),
            "\x1b[0m\x1b[H\x1b[2J\x1b[?25l#+=x\x1b[1;1H");
  ShownScreen shown_utf8;
  EXPECT_EQ(write_frame(shown_utf8, Frame{cells, 1, 1, false}, ColourTier::basic16, true, {}),
            "\x1b[0m\x1b[H\x1b[2J\x1b[?25l\xe2\x96\x88\xe2\x95\x94\xe2\x95\x90x\x1b[1;1H");
}

TEST(Cp437Ascii, LocaleCharsetFromTheEnvironment) {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> kept;
  for (const char* name : names) {
    const char* v = std::getenv(name);
    kept.push_back(v ? std::optional<std::string>(v) : std::nullopt);
  }
  struct Case {
    const char *all, *ctype, *lang;
    bool utf8;
  };
  for (const Case& c :
       {Case{"C", "en_US.UTF-8", "en_US.UTF-8", false}, Case{"C.UTF-8", nullptr, nullptr, true},
        Case{nullptr, nullptr, "de_DE.utf8", true},
        Case{"", "", "en_GB.UTF-8", true},  // empty counts as unset
        Case{nullptr, "en_US.ISO-8859-1", "en_US.UTF-8", false},
        Case{nullptr, nullptr, nullptr, false}}) {
    const char* values[] = {c.all, c.ctype, c.lang};
    for (size_t i = 0; i < 3; ++i)
      values[i] ? ::setenv(names[i], values[i], 1) : ::unsetenv(names[i]);
    EXPECT_EQ(locale_is_utf8(), c.utf8) << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-")
                                        << " " << (c.lang ? c.lang : "-");
  }
  for (size_t i = 0; i < 3; ++i)
    kept[i] ? ::setenv(names[i], kept[i]->c_str(), 1) : ::unsetenv(names[i]);
}

}  // namespace
