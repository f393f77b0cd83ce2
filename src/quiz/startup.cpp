#include "quiz/startup.h"

#include <chrono>
#include <new>

#include "quiz/colour_setting.h"
#include "quiz/exit_procedure.h"
#include "quiz/program.h"
#include "runtime/stop.h"
#include "transit/network_tables.h"
#include "transit/trailer_loaders.h"

namespace {

// A seed that differs from run to run: the wall clock's count and the finest clock's, each
// folded to 32 bits, mixed. The finest clock alone may count from the program's start (a web
// page's does, in tenths of a millisecond), which gives few seeds; the wall clock alone may
// count whole milliseconds.
uint32_t clock_seed() {
  const auto fold = [](auto clock_now) {
    const auto ticks = static_cast<uint64_t>(clock_now.time_since_epoch().count());
    return static_cast<uint32_t>(ticks ^ (ticks >> 32));
  };
  return fold(std::chrono::system_clock::now()) ^
         (fold(std::chrono::high_resolution_clock::now()) * 0x9E3779B9U);
}

}  // namespace

// The start-up environment: seed (the one given, or the clock's), checks, executable path,
// exit procedure, configuration and title card, network tables, trailer loads.
void Initvemo(Program& p) {
  Console& c = p.console;
  Transit& t = p.transit;

  if (!p.seed) p.seed = clock_seed();
  Randomize(p.rng, *p.seed);
  Randomize(p.pictures, ~*p.seed);

  // The terminal's fitness, which stands for the system version, was settled by main before
  // the terminal was touched.

  c.CheckBreak = false;

  // Both adapters draw into the console's one cell buffer; the monochrome terminal is told
  // apart where it matters, in the colour decision.

  t.exe_name = c.platform->executable_path();

  p.exit.savetextattr = c.TextAttr;

  p.exit.save_exit_proc = p.exit.exit_proc;
  p.exit.exit_proc = Myexit;

  // One handle on the executable serves every block read from here to the end of start-up; it
  // goes to extra_bus_file, or closes, however start-up ends. Should it not open, each step opens
  // the file itself and meets the failure there.
  file_open_read(t.executable, t.exe_name);
  const struct HandOver {
    Transit& t;
    ~HandOver() { file_hand_over(t.executable, t.extra_bus_file); }
  } hand_over{t};

  p.palette.color = false;
  p.palette.color = subway_car_color(p);

  // Running out of memory for the tables is a heap overflow.
  t.systm.reset(new (std::nothrow) stopsystm);
  t.bus_array.reset(new (std::nothrow) bus_array_t);
  if (!t.systm || !t.bus_array) run_error(result_code::heap_overflow);

  build_network_tables(t);

  // Later allocations, the animations' screen copies, ask with new (std::nothrow): a failure
  // gives them a null block, and they do without, instead of a stop.

  load_points_index_key_to_array(t);
  load_route_data(t);
}
