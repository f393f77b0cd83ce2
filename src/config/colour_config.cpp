#include "config/colour_config.h"

#include <string_view>

#include "config/config_writer.h"
#include "config/palette.h"
#include "quiz/program.h"
#include "runtime/stop.h"
#include "screens/title_card.h"

namespace {

constexpr std::string_view message_a = "Could not find .EXE file on disk";
constexpr std::string_view message_b = "Could not find.EXE file on disk";

// Says what went wrong with the executable, waits for a key and ends the program.
[[noreturn]] void stop_with_message(Program& p, std::string_view message) {
  Console& c = p.console;
  TextColor(c, 15);
  WriteLn(c, message);
  WriteLn(c, "press any key...");
  if (ReadKey(c) == 0) ReadKey(c);  // the second code of an extended key
  halt(0);
}

// Reads (or writes) the five bytes of config_rec at exe_size - 44,955 of the executable.
void transfer_record(Program& p, bool write) {
  Transit& t = p.transit;
  ByteFile& f = t.config_file;
  if (file_open_update(f, t.exe_name) != 0) stop_with_message(p, message_a);
  if (file_size(f, t.exe_size) != 0) stop_with_message(p, message_a);
  if (file_seek(f, t.exe_size - trailer::config_offset) != 0) stop_with_message(p, message_a);
  if (write) {
    if (write_config(t.exe_name, p.config_rec) != 0) stop_with_message(p, message_a);
  } else {
    uint8_t bytes[trailer::config_size];
    if (file_read_exact(f, bytes, sizeof bytes) != 0) stop_with_message(p, message_a);
    p.config_rec = decode_config(bytes);
  }
  if (file_close(f) != 0) stop_with_message(p, message_b);
}

// The colour decision: never colour on a terminal that cannot show it.
bool decide_colour(Program& p, bool wanted) { return wanted && !p.console.platform->monochrome(); }

}  // namespace

// Reads the configuration record, sets the palette, clears the screen, draws the title card;
// returns whether to draw in colour.
bool subway_car_color(Program& p) {
  Console& c = p.console;
  transfer_record(p, false);
  // Any byte but 0 counts as true, as a Boolean test of the byte does.
  p.palette.color = decide_colour(p, p.config_rec.color != 0);
  set_palette(p.palette, p.palette.color);
  TextColor(c, 15);
  TextBackground(c, 0);
  Window(c, 1, 1, 80, 25);
  ClrScr(c);
  actual_draw_car(p);
  GotoXY(c, 1, 21);
  TextColor(c, 15);
  TextBackground(c, 0);
  return p.palette.color;
}

// The configuration screen behind the key "S": asks, writes the record, recolours the screen.
void update_configuration(Program& p) {
  Console& c = p.console;
  total_screen_t image = c.total_SCREEN;

  Window(c, 1, 1, 80, 25);
  TextBackground(c, 0);
  ClrScr(c);
  Window(c, 30, 12, 80, 25);
  TextColor(c, p.palette.Yelloww);
  WriteLn(c, "KELVO Easy Configuration");
  WriteLn(c);
  WriteLn(c, "Color? Y/N");

  Window(c, 1, 1, 80, 25);
  char key = ReadKey(c);
  if (key == 0) {
    ReadKey(c);
    key = 'n';
  }
  const bool answer = key == 'Y' || key == 'y';
  p.config_rec.color = answer ? 1 : 0;
  p.palette.color = decide_colour(p, answer);  // the record keeps the answer
  transfer_record(p, true);
  set_palette(p.palette, p.palette.color);

  if (p.palette.color) {
    const auto question_area = static_cast<uint8_t>(p.palette.bbblue * 16 + 15);
    for (int row = 18; row <= screen_rows; ++row)
      for (int column = 1; column <= screen_columns; ++column)
        cell(image, column, row).attrib = question_area;
  } else {
    for (auto& row : image)
      for (auto& one : row) one.attrib = 15;
  }

  c.total_SCREEN = image;
  actual_draw_car(p);
  TextColor(c, 15);
  TextBackground(c, p.palette.bbblue);
  Window(c, 1, 1, 80, 25);
}
