#include "quiz/colour_setting.h"

#include "config/colour_record.h"
#include "config/config_writer.h"
#include "quiz/program.h"
#include "screens/config_screen.h"

namespace {

// True when the file at exe_name is still the one the record was loaded from, as it was, and
// already holds the colour setting: rewriting the program file would change nothing. Any other
// file there is left to the write, which refuses it.
bool holds_setting(const std::string& exe_name, const LoadedFile& loaded, bool colour) {
  ColourFile now;
  config_record rec;
  int32_t size = 0;
  if (!loaded.known || read_colour_record(exe_name, size, rec, now) != RecordFault::none)
    return false;
  const LoadedFile& seen = now.loaded;
  return seen.dev == loaded.dev && seen.ino == loaded.ino && seen.size == loaded.size &&
         seen.record == loaded.record && (rec.color != 0) == colour;
}

}  // namespace

bool subway_car_color(Program& p) {
  Console& c = p.console;
  Transit& t = p.transit;
  remove_stale_copies(t.exe_name);  // left by a colour write that was killed
  stop_on_fault(c, read_colour_record(t.exe_name, t.exe_size, p.config_rec, p.colour_file));
  // Any byte but 0 counts as true, as a Boolean test of the byte does.
  p.palette.color = decide_colour(p.config_rec.color != 0, c.platform->monochrome());
  set_palette(p.palette, p.palette.color);
  show_title_screen(c, p.palette);
  return p.palette.color;
}

bool update_configuration(Program& p) {
  Console& c = p.console;
  Transit& t = p.transit;
  const total_screen_t image = c.total_SCREEN;
  const ColourAnswer choice = ask_colour(c, p.palette);
  if (choice == ColourAnswer::leave) return false;
  const bool answer = choice == ColourAnswer::colour;
  if (holds_setting(t.exe_name, p.colour_file.loaded, answer)) {
    p.config_rec.color = p.colour_file.loaded.record.color;
  } else {
    p.config_rec.color = answer ? 1 : 0;
    stop_on_fault(c, store_colour_record(t.exe_name, t.exe_size, p.config_rec, p.colour_file));
  }
  p.palette.color = decide_colour(answer, c.platform->monochrome());  // the record keeps the answer
  set_palette(p.palette, p.palette.color);
  recolour_quiz_screen(c, p.palette, image);
  return true;
}
