#include "screens/config_screen.h"

#include <string>
#include <string_view>

#include "runtime/stop.h"
#include "screens/title_card.h"

namespace {

constexpr std::string_view message_a = "Could not find .EXE file on disk";
constexpr std::string_view message_b = "Could not find.EXE file on disk";

// Reads one key; an extended key is read whole and gives 0.
char read_whole_key(Console& c) {
  const char key = ReadKey(c);
  if (key == 0) ReadKey(c);  // the second code of an extended key
  return key;
}

}  // namespace

void stop_on_fault(Console& c, RecordFault fault) {
  if (fault == RecordFault::none) return;
  TextColor(c, 15);
  const std::string_view message = fault == RecordFault::close ? message_b : message_a;
  WriteLn(c, message);
  WriteLn(c, "press any key...");
  c.platform->announce(std::string(message) + ". press any key...");
  c.platform->offer_keys("\r");
  read_whole_key(c);
  halt(0);
}

void show_title_screen(Console& c, const Palette& palette) {
  TextColor(c, 15);
  TextBackground(c, 0);
  Window(c, 1, 1, 80, 25);
  ClrScr(c);
  actual_draw_car(c, palette);
  GotoXY(c, 1, 21);
  TextColor(c, 15);
  TextBackground(c, 0);
}

bool ask_colour(Console& c, const Palette& palette) {
  Window(c, 1, 1, 80, 25);
  TextBackground(c, 0);
  ClrScr(c);
  Window(c, 30, 12, 80, 25);
  TextColor(c, palette.Yelloww);
  WriteLn(c, "KELVO Easy Configuration");
  WriteLn(c);
  WriteLn(c, "Color? Y/N");
  c.platform->announce("KELVO Easy Configuration. Color? Y/N");
  c.platform->offer_keys("YN");

  Window(c, 1, 1, 80, 25);
  // Keys already waiting were typed before the question showed: no answer to it. A paste of
  // S would otherwise answer screen after screen, each answer a rewrite of the program file.
  // They go straight from the platform, before the question is presented: a key typed once
  // it shows is never among them.
  while (c.platform->key_pressed())
    if (c.platform->read_key() == 0) c.platform->read_key();  // an extended key goes whole
  const char key = read_whole_key(c);
  return key == 'Y' || key == 'y';
}

void recolour_quiz_screen(Console& c, const Palette& palette, total_screen_t image) {
  if (palette.color) {
    const auto question_area = static_cast<uint8_t>(palette.bbblue * 16 + 15);
    for (int row = 18; row <= screen_rows; ++row)
      for (int column = 1; column <= screen_columns; ++column)
        cell(image, column, row).attrib = question_area;
  } else {
    for (auto& row : image)
      for (auto& one : row) one.attrib = 15;
  }

  c.total_SCREEN = image;
  actual_draw_car(c, palette);
  TextColor(c, 15);
  TextBackground(c, palette.bbblue);
  Window(c, 1, 1, 80, 25);
}
