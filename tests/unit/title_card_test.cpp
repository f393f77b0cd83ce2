/*
 * Draws the title card over a screen filled beforehand and compares every cell with a picture put
 * together from text pieces, once in colour and once in monochrome. colour_card and mono_card list
 * the pieces through the shared body and outline; the test lays them over a copy of the old
 * screen, so cells outside the card are checked for being untouched. It also checks the window and
 * cursor the drawing leaves behind.
 */
#include "screens/title_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quiz/program.h"
#include "virtual_platform.h"

namespace {

// One piece of the drawing: text starting at a whole-screen cell, in one attribute.
struct Piece {
  // Both count from 1 and refer to the whole screen, whatever window is set.
  int column, row;
  std::string text;
  uint8_t attrib;
};

// The pieces are laid down in order, so a later one covers an earlier one where they meet.
struct TitleCardCase {
  bool colour;
  std::vector<Piece> pieces;
};

// The card as a user sees it; everything else keeps what was there.
std::vector<Piece> outline(uint8_t outline_attrib, uint8_t light_attrib) {
  // Character 219 is the solid block of code page 437. It does not fit a signed char, hence the
  // cast; the test casts it back to uint8_t before comparing.
  const std::string bar(1, '|'), block(1, static_cast<char>(219));
  return {
      {11, 11, "/", outline_attrib},   {12, 10, "/", outline_attrib},
      {13, 9, "(", outline_attrib},    {14, 9, std::string(31, '='), outline_attrib},
      {45, 9, "(", outline_attrib},    {43, 11, "/", outline_attrib},
      {44, 10, "/", outline_attrib},   {46, 9, bar, outline_attrib},
      {46, 10, bar, outline_attrib},   {46, 11, bar, outline_attrib},
      {43, 15, "/", outline_attrib},   {44, 14, "/", outline_attrib},
      {45, 13, "/", outline_attrib},   {15, 16, "/\\", outline_attrib},
      {15, 17, "\\/", outline_attrib}, {30, 16, "/\\", outline_attrib},
      {30, 17, "\\/", outline_attrib}, {42, 13, "o", light_attrib},
      {44, 11, "o", light_attrib},     {45, 12, block, light_attrib},
  };
}

// Blanks fill columns 10 to 41 of rows 12 to 15, then first_row goes over the start of row 12, so
// it must be pushed last. The 30 dashes of the monochrome card leave columns 40 and 41 blank.
std::vector<Piece> body(uint8_t attrib, const std::string& first_row) {
  std::vector<Piece> pieces;
  for (int row = 12; row <= 15; ++row) pieces.push_back({10, row, std::string(32, ' '), attrib});
  pieces.push_back({10, 12, first_row, attrib});
  return pieces;
}

std::vector<Piece> colour_card() {
  std::vector<Piece> pieces = body(0x2F, "     Zarnip 1.01");
  for (const Piece& piece : outline(0x0A, 0x0E)) pieces.push_back(piece);
  // The lamps are blanks, so just their backgrounds show: red, brown and green, from the high
  // digit of the attribute.
  for (int row : {9, 10}) pieces.push_back({65, row, "  ", 0x4E});
  for (int row : {12, 13}) pieces.push_back({65, row, "  ", 0x6E});
  for (int row : {15, 16}) pieces.push_back({65, row, "  ", 0x2E});
  return pieces;
}

// There are no lamps here, so the cells at column 65 must keep what they held.
std::vector<Piece> mono_card() {
  std::vector<Piece> pieces = body(0x0F, std::string(30, '-'));
  for (const Piece& piece : outline(0x0F, 0x0F)) pieces.push_back(piece);
  return pieces;
}

// The parameter is true for colour.
class TitleCardTest : public ::testing::TestWithParam<bool> {};

TEST_P(TitleCardTest, DrawsEveryCellOfTheCardAndLeavesTheRestAlone) {
  const TitleCardCase card{GetParam(), GetParam() ? colour_card() : mono_card()};
  VirtualPlatform platform;
  Program p;
  p.console.platform = &platform;
  p.palette.color = card.colour;
  set_palette(p.palette, card.colour);

  // Something on every cell beforehand, and a window and cursor the card must not depend on.
  total_screen_t before;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      cell(before, column, row) = pc_char{static_cast<uint8_t>('a' + (column + row) % 26),
                                          static_cast<uint8_t>((column * 7 + row * 3) % 128)};
  p.console.total_SCREEN = before;
  // Coordinates taken relative to this window would move the card away from its place, for
  // instance column 10 to column 29.
  Window(p.console, 20, 5, 60, 20);
  GotoXY(p.console, 7, 3);
  p.console.TextAttr = 0x9C;

  actual_draw_car(p.console, p.palette);

  // Starting from the old screen makes a stray write outside the card fail as well.
  total_screen_t expected = before;
  for (const Piece& piece : card.pieces)
    for (size_t i = 0; i < piece.text.size(); ++i)
      cell(expected, piece.column + static_cast<int>(i), piece.row) =
          pc_char{static_cast<uint8_t>(piece.text[i]), piece.attrib};
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(cell(p.console.total_SCREEN, column, row), cell(expected, column, row))
          << "cell (" << column << ", " << row << ")";

  // The window and cursor set above are not restored: the card leaves the full screen with the
  // cursor at its top left corner, so code that draws afterwards has to set its own.
  EXPECT_EQ(p.console.window_left, 1);
  EXPECT_EQ(p.console.window_top, 1);
  EXPECT_EQ(p.console.window_right, 80);
  EXPECT_EQ(p.console.window_bottom, 25);
  EXPECT_EQ(WhereX(p.console), 1);
  EXPECT_EQ(WhereY(p.console), 1);
}

std::string mode_name(const ::testing::TestParamInfo<bool>& mode) {
  return mode.param ? "Colour" : "Monochrome";
}

// Bool() supplies false and true, and mode_name turns them into the endings of the test names.
INSTANTIATE_TEST_SUITE_P(ColourAndMonochrome, TitleCardTest, ::testing::Bool(), mode_name);

}  // namespace
