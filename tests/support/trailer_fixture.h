#pragma once
// Fixture executables for tests: some stand-in program bytes followed by a 44,955-byte trailer
// built from the records a test gives. The file lives in its own temporary directory, removed
// when the fixture goes.
#include <cstdint>
#include <string>
#include <vector>

#include "transit/trailer_layout.h"

struct Program;

// What goes into the trailer. Records not given are zero bytes; an empty points_index lists
// the point records 1..262 in order.
struct TrailerContents {
  config_record config{1, 1, 1, 0, 0};
  std::vector<bustime_record> bus_times;
  std::vector<newinterestrecordtype> points;
  std::vector<std::string> extra_stops;  // extra stop k is extra_stops[k - 1]
  std::vector<city_data_record_type> cities;
  std::vector<bus_array_record> bus_stops;
  std::vector<int16_t> points_index;  // logical_index of each entry
};

// The 44,955 trailer bytes (records beyond a block's capacity are left out).
std::vector<uint8_t> build_trailer(const TrailerContents& contents);

class FixtureExecutable {
 public:
  // Writes prefix + the trailer of contents + appended to <tempdir>/zarnip.
  explicit FixtureExecutable(const TrailerContents& contents = {},
                             const std::string& prefix =
                                 "\x7f"
                                 "ELF stand-in program bytes\n",
                             const std::string& appended = {});
  // Writes exactly these bytes (a short or broken file).
  explicit FixtureExecutable(const std::vector<uint8_t>& bytes);
  ~FixtureExecutable();
  FixtureExecutable(const FixtureExecutable&) = delete;
  FixtureExecutable& operator=(const FixtureExecutable&) = delete;

  const std::string& path() const { return path_; }
  const std::string& directory() const { return dir_; }
  // The file's bytes as they are on disk now.
  std::vector<uint8_t> bytes() const;
  // The five configuration bytes as they are on disk now.
  config_record stored_config() const;

 private:
  void write(const std::vector<uint8_t>& bytes);
  std::string dir_, path_;
};

// Points p's executable at path, as start-up does: exe_name, and exe_size from the file.
void use_executable(Program& p, const std::string& path);

// The number of file descriptors this process has open now (the listing's own included, so
// compare two counts).
int open_fd_count();
