/*
 * Loads the trailer's blocks out of fixture executables and compares the arrays, counts and open
 * handles in Transit with the records that were put in. LoaderTest fills a TrailerContents with
 * full-size blocks, FixtureExecutable puts them on disk, and use_executable points a Program at
 * the result. The failure tests run a loader inside ending(), which turns a return, a halt or a
 * runtime error into text, while a FaultScope spoils one chosen file step. Each fault is named by
 * its kind and its place in the loader's sequence, so a change in the order or number of file
 * steps shifts the tables here.
 */
#include "transit/trailer_loaders.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "program_ending.h"
#include "quiz/program.h"
#include "runtime/stop.h"
#include "trailer_fixture.h"

namespace {

// Puts a fault into the nth (from 1) step of one kind; counts every step.
struct FaultAt {
  FileStep step;
  int nth;
  // A zero code lets the step go on, so a case that only shortens a read gives 0 here and sets
  // limit instead.
  uint16_t code = 0;   // fail the step with this code, or
  // The default of -1 means no limit. It can't be 0, because 0 is itself a usable limit: a read
  // that brings nothing.
  int32_t limit = -1;  // for a read: come back with at most this many bytes
};

// Counting starts afresh with each scope, so nth is relative to the moment the scope was made. The
// callback holds this object's address and updates seen, so seen must be declared before guard,
// and the object must stay where it was built.
struct FaultScope {
  std::map<FileStep, int> seen;
  FileFault guard;
  explicit FaultScope(std::optional<FaultAt> fault)
      : guard([this, fault](FileStep step, int32_t& limit) -> uint16_t {
          // The count goes up before the comparison, so the first step of a kind is number 1. With
          // {read, 2} the first read passes untouched and the second one is hit.
          const int n = ++seen[step];
          if (!fault || fault->step != step || fault->nth != n) return 0;
          // The limit is only ever lowered: a read that asks for less than the fault allows keeps
          // its own size.
          if (fault->limit >= 0 && limit > fault->limit) limit = fault->limit;
          return fault->code;
        }) {}
};

struct LoaderTest : ::testing::Test {
  Program p;
  TrailerContents contents;

  void SetUp() override {
    for (int k = 1; k <= 824; ++k) {
      contents.bus_stops.push_back({static_cast<uint16_t>(k % 9 + 1), static_cast<uint16_t>(k),
                                    "r" + std::to_string(k % 100), static_cast<uint8_t>(k % 7), 1,
                                    's', static_cast<int16_t>(k + 1)});
      // 251 and 13 share no factor, so the pair repeats only after 3263 records and all 824
      // differ. Record 824 is {71, 5}, which can't be mistaken for an entry that was left at zero.
      contents.cities.push_back({static_cast<uint8_t>(k % 251), static_cast<uint8_t>(k % 13)});
    }
    for (int k = 1; k <= 186; ++k)
      contents.bus_times.push_back(
          {std::to_string(k), static_cast<int16_t>(2300 + k), 0, 1, 15, 0});
    // The entries run backwards, 262 down to 1, so no entry equals its own position and a loader
    // that stored the position would be noticed.
    for (int k = 1; k <= 262; ++k) contents.points_index.push_back(static_cast<int16_t>(263 - k));
  }
};

TEST_F(LoaderTest, ShippedSizesLoadEveryRecordOfEveryBlock) {
  // The 3333 bytes in front move every block away from its usual offset from the start, so only
  // positions counted from the end of the file come out right.
  FixtureExecutable f(contents, std::string(3333, 'x'));
  use_executable(p, f.path());
  p.transit.exe_size = 0;  // measured again by the loaders
  const int fds_before = open_fd_count();
  load_points_index_key_to_array(p.transit);
  load_route_data(p.transit);
  EXPECT_EQ(open_fd_count(), fds_before + 1) << "only extra_bus_file is left open";
  const Transit& t = p.transit;
  EXPECT_EQ(t.exe_size, static_cast<int32_t>(3333 + 44955));
  ASSERT_EQ(t.number_points_interest, 262);
  EXPECT_EQ(t.pointkeyarray[1].logical_index, 262);
  EXPECT_EQ(t.pointkeyarray[262].logical_index, 1);
  ASSERT_EQ(t.no_bus_records, 824);
  EXPECT_EQ((*t.bus_array)[1], contents.bus_stops[0]);
  EXPECT_EQ((*t.bus_array)[824], contents.bus_stops[823]);
  // The element after the last record still has its default value, so the load wrote nothing
  // behind the 824 records it counted.
  EXPECT_EQ((*t.bus_array)[825], bus_array_record{});
  ASSERT_EQ(t.no_time_records, 186);
  EXPECT_EQ(t.bustime_array[1], contents.bus_times[0]);
  EXPECT_EQ(t.bustime_array[186], contents.bus_times[185]);
  EXPECT_EQ(t.city_array[1], contents.cities[0]);
  EXPECT_EQ(t.city_array[824], contents.cities[823]);

  // The extra stops file is left open at the start of its block.
  int32_t at = 0;
  ASSERT_EQ(file_position(p.transit.extra_bus_file, at), 0);
  // With a size of 48288 this is offset 22676. Later reads of extra stops do their own
  // positioning, but the handle is expected here after the load.
  EXPECT_EQ(at, t.exe_size - 25612);
}

TEST_F(LoaderTest, PointsIndexOfAFileShorterThanTheBlockIsEmpty) {
  // One byte less than the 524 of the index. The count is set to 9 beforehand to show that the
  // loader resets it and doesn't merely leave it alone.
  FixtureExecutable f(std::vector<uint8_t>(523, 1));
  use_executable(p, f.path());
  p.transit.number_points_interest = 9;
  const int fds_before = open_fd_count();
  load_points_index_key_to_array(p.transit);
  EXPECT_EQ(p.transit.number_points_interest, 0);
  EXPECT_EQ(open_fd_count(), fds_before) << "closed again";
}

TEST_F(LoaderTest, PointsIndexIsTheLast524BytesOfAnyFile) {
  std::vector<uint8_t> bytes(524 + 7, 0);
  // Entry k + 1 holds 1000 + k and starts behind seven unrelated bytes. The values lie beyond the
  // 262 points, which shows that loading does no range check.
  for (int k = 0; k < 262; ++k) put_u16(bytes.data() + 7 + 2 * k, static_cast<uint16_t>(k + 1000));
  FixtureExecutable f(bytes);
  use_executable(p, f.path());
  load_points_index_key_to_array(p.transit);
  ASSERT_EQ(p.transit.number_points_interest, 262);
  EXPECT_EQ(p.transit.pointkeyarray[1].logical_index, 1000);
  EXPECT_EQ(p.transit.pointkeyarray[262].logical_index, 1261);  // kept as read; checked when used
}

TEST_F(LoaderTest, PointsIndexFailures) {
  FixtureExecutable f(contents);
  struct Case {
    const char* what;
    FaultAt fault;
    std::string outcome;
    int16_t points;
  };
  // An odd number of bytes is fatal, an even number is accepted: 3 bytes end inside the second
  // entry and halt, 4 bytes give two whole entries. The fault on read 2 is never reached, which
  // proves that a single read fetches the block.
  const Case cases[] = {
      {"open fails", {FileStep::open, 1, result_code::file_not_found}, "halt(0)", 0},
      {"size fails", {FileStep::size, 1, result_code::disk_read_error}, "halt(0)", 0},
      {"seek fails: no points", {FileStep::seek, 1, result_code::seek_error}, "returned", 0},
      {"the read fails", {FileStep::read, 1, result_code::disk_read_error}, "halt(0)", 0},
      {"the read ends inside an entry", {FileStep::read, 1, 0, 3}, "halt(0)", 0},
      {"the read ends after two entries (the file shrank)",
       {FileStep::read, 1, 0, 4},
       "returned",
       2},
      {"one read takes the whole block",
       {FileStep::read, 2, result_code::disk_read_error},
       "returned",
       262},
      {"close fails: ignored", {FileStep::close, 1, result_code::disk_read_error}, "returned", 262},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program q;
    use_executable(q, f.path());
    const int fds_before = open_fd_count();
    FaultScope scope(c.fault);
    EXPECT_EQ(ending([&] { load_points_index_key_to_array(q.transit); }), c.outcome);
    EXPECT_EQ(q.transit.number_points_interest, c.points);
    EXPECT_EQ(open_fd_count(), fds_before) << "the index's handle is closed on every way out";
  }
}

// The file steps of the route-data load, in order: open bus_array_file; open
// bus_array_read_file, size, seek, read; open bstime_block, size, seek, read; open cityblock,
// seek, read; open extra_bus_file, seek.
struct RouteCase {
  const char* what;
  FaultAt fault;
  std::string outcome;
  // Only whole records count after a short read: 14 * 10 + 13 bytes give 10 bus stops, and 11 * 7
  // + 10 bytes give 7 bus times. With no bus stop at all, the bus times and cities are skipped as
  // well, yet the extra stops file is still opened.
  int16_t bus, times;
  bool cities_loaded, extra_open;
};
// clang-format off
const RouteCase route_data_cases[] = {
  {"no fault", {FileStep::open, 99}, "returned", 824, 186, true, true},
  {"first open fails: nothing loaded", {FileStep::open, 1, result_code::access_denied}, "returned", 0, 0, false, true},
  {"reading open fails", {FileStep::open, 2, result_code::file_not_found}, "runtime error 2", 0, 0, false, false},
  {"size fails", {FileStep::size, 1, result_code::disk_read_error}, "runtime error 100", 0, 0, false, false},
  {"bus-stop seek fails", {FileStep::seek, 1, result_code::seek_error}, "halt(0)", 0, 0, false, false},
  {"bus-stop read fails", {FileStep::read, 1, result_code::disk_read_error}, "runtime error 100", 0, 0, false, false},
  {"bus-stop read short", {FileStep::read, 1, 0, 14 * 10 + 13}, "returned", 10, 186, true, true},
  {"bus-stop read empty", {FileStep::read, 1, 0, 13}, "returned", 0, 0, false, true},
  {"bus-time open fails", {FileStep::open, 3, result_code::access_denied}, "returned", 824, 0, true, true},
  {"bus-time size fails", {FileStep::size, 2, result_code::disk_read_error}, "returned", 824, 0, true, true},
  {"bus-time seek fails", {FileStep::seek, 2, result_code::seek_error}, "halt(0)", 824, 0, false, false},
  {"bus-time read fails", {FileStep::read, 2, result_code::disk_read_error}, "runtime error 100", 824, 0, false, false},
  {"bus-time read short", {FileStep::read, 2, 0, 11 * 7 + 10}, "returned", 824, 7, true, true},
  {"city open fails", {FileStep::open, 4, result_code::file_not_found}, "halt(0)", 824, 186, false, false},
  {"city seek fails", {FileStep::seek, 3, result_code::seek_error}, "halt(0)", 824, 186, false, false},
  {"city read fails", {FileStep::read, 3, result_code::disk_read_error}, "runtime error 100", 824, 186, false, false},
  {"extra stops open fails: ignored", {FileStep::open, 5, result_code::file_not_found}, "returned", 824, 186, true, false},
  {"extra stops seek fails: ignored", {FileStep::seek, 4, result_code::seek_error}, "returned", 824, 186, true, true},
};
// clang-format on

TEST_F(LoaderTest, RouteDataFailurePaths) {
  FixtureExecutable f(contents);
  for (const RouteCase& c : route_data_cases) {
    SCOPED_TRACE(c.what);
    // A new Program for each case, so that counts and arrays loaded by the case before can't pass
    // for results of this one.
    Program q;
    use_executable(q, f.path());
    const int fds_before = open_fd_count();
    {
      FaultScope scope(c.fault);
      EXPECT_EQ(ending([&] { load_route_data(q.transit); }), c.outcome);
    }
    const Transit& t = q.transit;
    EXPECT_EQ(t.no_bus_records, c.bus);
    EXPECT_EQ(t.no_time_records, c.times);
    // City 824 stands for the whole block: it is not zero in the fixture, so it matches only if
    // the cities were read.
    EXPECT_EQ(t.city_array[824] == contents.cities[823], c.cities_loaded);
    EXPECT_EQ(t.extra_bus_file.fd >= 0, c.extra_open);
    // The loaders' own handles are closed however the load ended; only extra_bus_file stays.
    EXPECT_EQ(open_fd_count(), fds_before + (c.extra_open ? 1 : 0));
    if (c.bus > 0) {
      const auto last = static_cast<size_t>(c.bus);
      EXPECT_EQ((*t.bus_array)[last], contents.bus_stops[last - 1]);
    }
  }
}

// 20000 bytes reach back past the 12060 of the bus stops but not to the 44950 of the bus times.
// The bus-stop count is already 824 when the halt comes, although every record is zero: it follows
// from the bytes read, not from their content.
TEST_F(LoaderTest, ExecutableTooShortForTheBusTimesStopsTheProgram) {
  // Long enough for the bus-stop block, too short for the bus times.
  std::vector<uint8_t> bytes(20000, 0);
  FixtureExecutable f(bytes);
  use_executable(p, f.path());
  EXPECT_EQ(ending([&] { load_route_data(p.transit); }), "halt(0)");
  EXPECT_EQ(p.transit.no_bus_records, 824);
}

TEST_F(LoaderTest, ExecutableTooShortForTheBusStopsStopsTheProgram) {
  // One byte short of the 12060 needed, so the block would begin at -1.
  FixtureExecutable f(std::vector<uint8_t>(12059, 0));
  use_executable(p, f.path());
  EXPECT_EQ(ending([&] { load_route_data(p.transit); }), "halt(0)");
  EXPECT_EQ(p.transit.no_bus_records, 0);
}

}  // namespace
