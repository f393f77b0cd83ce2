#include "quiz/colour_setting.h"

#include "config/colour_record.h"
#include "config/config_writer.h"
#include "quiz/program.h"
#include "screens/config_screen.h"

bool subway_car_color(Program& p) {
  Console& c = p.console;
  Transit& t = p.transit;
  remove_stale_copies(t.exe_name);  // left by a colour write that was killed
  stop_on_fault(
      c, read_colour_record(t.exe_name, t.exe_size, p.config_rec, p.colour_file, &t.executable));
  // Any byte but 0 counts as true, as a Boolean test of the byte does.
  p.palette.color = decide_colour(p.config_rec.color != 0, c.platform->monochrome());
  set_palette(p.palette, p.palette.color);
  show_title_screen(c, p.palette);
  return p.palette.color;
}

void update_configuration(Program& p) {
  Console& c = p.console;
  Transit& t = p.transit;
  const total_screen_t image = c.total_SCREEN;
  const bool answer = ask_colour(c, p.palette);
  p.config_rec.color = answer ? 1 : 0;
  stop_on_fault(c, store_colour_record(t.exe_name, t.exe_size, p.config_rec, p.colour_file));
  p.palette.color = decide_colour(answer, c.platform->monochrome());  // the record keeps the answer
  set_palette(p.palette, p.palette.color);
  recolour_quiz_screen(c, p.palette, image);
}
