// Runs start-up and every trailer lookup on an executable made of the input bytes: the loads,
// the name of every bus-stop record and the point of every index entry. Any ending the
// program defines (a stop, a run-time error) is fine; a crash or undefined behaviour is not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "quiz/program.h"
#include "quiz/startup.h"
#include "runtime/stop.h"
#include "transit/trailer_lookups.h"
#include "virtual_platform.h"

namespace {

// One file per fuzzing process, rewritten for every input and removed when the process exits
// (a crash leaves it, as the input that crashed).
struct InputFile {
  std::string path;
  InputFile() {
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path = std::string(dir) + "/zarnip-fuzz-" + std::to_string(::getpid());
  }
  ~InputFile() { ::unlink(path.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
};

const std::string& input_path() {
  static const InputFile file;
  return file.path;
}

void write_input(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(input_path().c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

void run_exit_chain(Program& p) {
  while (p.exit.exit_proc) std::exchange(p.exit.exit_proc, nullptr)(p);
}

// Runs step; true if it returned, false if it ended the program the defined way.
template <typename F>
bool survives(Program& p, F step) {
  try {
    step();
    return true;
  } catch (const ProgramStop&) {
  } catch (const RuntimeError&) {
  }
  run_exit_chain(p);
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_input(data, size);
  VirtualPlatform vp;
  vp.exe_path = input_path();
  vp.mono = size > 0 && (data[0] & 1);
  vp.on_no_key = [](VirtualPlatform& self) { self.type_code(0), self.type_code(59); };
  Program p;
  p.console.platform = &vp;

  if (survives(p, [&] { Initvemo(p); })) {
    Transit& t = p.transit;
    // A lookup that ends the program ends it; the others are still tried, for coverage.
    for (int16_t k = 1; k <= t.no_bus_records; ++k)
      survives(p, [&] { issubway(p.transit, get_name(p.transit, k)); });
    for (int16_t i = 1; i <= t.number_points_interest; ++i)
      survives(p, [&] {
        resetbrix(p.transit);
        read_point(p.transit, t.pointkeyarray[static_cast<size_t>(i)].logical_index);
      });
    run_exit_chain(p);
  }
  return 0;  // p's handles close with it
}
