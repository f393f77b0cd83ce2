#include "transit/trailer_lookups.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "program_ending.h"
#include "quiz/program.h"
#include "runtime/stop.h"
#include "trailer_fixture.h"
#include "transit/network_tables.h"

namespace {

struct LookupTest : ::testing::Test {
  Program p;
  TrailerContents contents;

  void SetUp() override {
    build_network_tables(p.transit);
    contents.extra_stops = {"va hospital", "watertown square", "dudley"};
    for (int k = 1; k <= 262; ++k)
      contents.points.push_back({"place " + std::to_string(k), "stop " + std::to_string(k)});
  }
  // Puts the given records into bus_array 1.. and points the program at f.
  void load(const FixtureExecutable& f, const std::vector<bus_array_record>& records) {
    use_executable(p, f.path());
    p.transit.bus_array = std::make_unique<bus_array_t>();
    // Records are numbered from 1, so the first one given goes to element 1 and element 0 is left
    // unused.
    for (size_t k = 0; k < records.size(); ++k) (*p.transit.bus_array)[k + 1] = records[k];
    p.transit.no_bus_records = static_cast<int16_t>(records.size());
  }
  // Overwrites extra stop k in the file on disk with a raw 31-byte record.
  static void poke_extra_stop(const FixtureExecutable& f, int k, const uint8_t* raw) {
    // Opening for both input and output keeps the existing contents; output alone would truncate
    // the file and lose the trailer.
    std::fstream io(f.path(), std::ios::binary | std::ios::in | std::ios::out);
    // Record 1 sits exactly 25612 bytes before the end, and record 2 is 31 bytes further on.
    io.seekp(static_cast<std::streamoff>(f.bytes().size()) - 25612 + 31 * (k - 1));
    io.write(reinterpret_cast<const char*>(raw), 31);
  }
};

bus_array_record rec(uint16_t lyne, uint16_t stop) { return {lyne, stop, "67", 1, 0, 'm', 0}; }

TEST_F(LookupTest, NamesComeFromTheTablesOrTheExtraStopsBlock) {
  FixtureExecutable f(contents);
  load(f, {rec(6, 1), rec(8, 12), rec(9, 1), rec(9, 3)});
  EXPECT_EQ(get_name(p.transit, 1), systm_name(p.transit, 6, 1));
  EXPECT_EQ(get_name(p.transit, 1), "alewife");
  EXPECT_EQ(get_name(p.transit, 2), systm_name(p.transit, 8, 12));
  EXPECT_EQ(get_name(p.transit, 3), "va hospital");
  EXPECT_EQ(get_name(p.transit, 4), "dudley");
  EXPECT_EQ(p.transit.extra_bus_record.name, "dudley");
  EXPECT_GE(p.transit.extra_bus_file.fd, 0) << "left open for the exit procedure to close";
}

TEST_F(LookupTest, ExtraStopIsReadFromTheFileAtEveryCall) {
  FixtureExecutable f(contents);
  load(f, {rec(9, 2)});
  EXPECT_EQ(get_name(p.transit, 1), "watertown square");
  // The file changes between two calls for the same record, so a name remembered from the first
  // call would fail the second check.
  uint8_t raw[31];
  put_pstring(raw, 30, "oak square");
  poke_extra_stop(f, 2, raw);
  EXPECT_EQ(get_name(p.transit, 1), "oak square");
}

TEST_F(LookupTest, ExtraStopIsFoundFromTheEndOfTheFileWhateverThePrefix) {
  FixtureExecutable f(contents, std::string(5000, 'x'));
  load(f, {rec(9, 1)});
  EXPECT_EQ(get_name(p.transit, 1), "va hospital");
}

TEST_F(LookupTest, ExtraStopLengthByteAboveCapacityReadsThirtyCharacters) {
  FixtureExecutable f(contents);
  load(f, {rec(9, 1)});
  uint8_t raw[31];
  // The length byte claims 200 characters, but the field has room for 30. The other 30 bytes are
  // all letters, so reading on into the next record would show up as a longer name.
  raw[0] = 200;
  for (int i = 1; i < 31; ++i) raw[i] = static_cast<uint8_t>('a' + i % 26);
  poke_extra_stop(f, 1, raw);
  EXPECT_EQ(get_name(p.transit, 1), std::string(reinterpret_cast<const char*>(raw + 1), 30));
}

TEST_F(LookupTest, LookupsReopenTheirTwoHandlesInsteadOfAddingOnes) {
  FixtureExecutable f(contents);
  load(f, {rec(9, 1), rec(9, 3)});
  const int before = open_fd_count();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(get_name(p.transit, 1), "va hospital");
    EXPECT_EQ(get_name(p.transit, 2), "dudley");
    resetbrix(p.transit);
    read_point(p.transit, 2);
  }
  // Three rounds of four calls add two descriptors in total, one for extra_bus_file and one for
  // brix.
  EXPECT_EQ(open_fd_count(), before + 2);
  // A failed reopen leaves nothing open either.
  p.transit.exe_name = f.directory() + "/gone";
  // The two lookups differ when the executable has gone: get_name falls back to one blank,
  // resetbrix stops the program. In both cases the old handle is closed first and its fd ends up
  // negative.
  EXPECT_EQ(get_name(p.transit, 1), " ");
  EXPECT_LT(p.transit.extra_bus_file.fd, 0);
  EXPECT_THROW(resetbrix(p.transit), ProgramStop);
  EXPECT_LT(p.transit.brix.fd, 0);
  EXPECT_EQ(open_fd_count(), before);
}

TEST_F(LookupTest, ExtraStopOfAMissingExecutableIsOneBlank) {
  FixtureExecutable f(contents);
  load(f, {rec(9, 1)});
  p.transit.exe_name = f.directory() + "/gone";
  EXPECT_EQ(get_name(p.transit, 1), " ");
}

TEST_F(LookupTest, RecordsNamingNoStopGiveOneBlankWithoutReading) {
  FixtureExecutable f(contents);
  const int green_e = p.transit.lengthoflyne[1];
  load(f,
       {rec(0, 1), rec(10, 1), rec(65535, 1), rec(1, 0), rec(1, static_cast<uint16_t>(green_e + 1)),
        rec(5, 34), rec(9, 0), rec(9, 385), rec(9, 65535)});
  p.transit.exe_size = 1;  // any attempt to read would fail its seek fatally
  for (int16_t k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(get_name(p.transit, k), " ");
  }
  EXPECT_EQ(get_name(p.transit, 0), " ");
  EXPECT_EQ(get_name(p.transit, 1502), " ");
  EXPECT_EQ(get_name(p.transit, -3), " ");
}

TEST_F(LookupTest, ExtraStopThatCannotBePositionedOrReadIsAFatalIoError) {
  FixtureExecutable f(contents);
  load(f, {rec(9, 384), rec(9, 1)});
  const int32_t real_size = p.transit.exe_size;

  // Extra stop 1 would lie at 100 - 25612 = -25512, so the seek fails with 156 before anything is
  // read.
  p.transit.exe_size = 100;  // a position before the start of the file
  EXPECT_EQ(ending([&] { get_name(p.transit, 2); }), "runtime error 156");

  // The real size has to be back before the next step, because positions are computed from
  // exe_size and not from the file's present length.
  p.transit.exe_size = real_size;
  // The extra stops end 13708 bytes before the end of the file. Cutting 10 bytes more leaves 21 of
  // the 31 bytes of record 384, so the seek works and the read fails.
  ASSERT_EQ(::truncate(f.path().c_str(), real_size - 13708 - 10), 0);  // the last record cut short
  EXPECT_EQ(ending([&] { get_name(p.transit, 1); }), "runtime error 100");
}

TEST_F(LookupTest, IssubwayComparesExactlyAndCutsTheArgumentToThirtyCharacters) {
  EXPECT_TRUE(issubway(p.transit, "alewife"));
  EXPECT_TRUE(issubway(p.transit, "hynes convention ctr/ica"));
  EXPECT_FALSE(issubway(p.transit, "Alewife"));
  EXPECT_FALSE(issubway(p.transit, "alewife "));
  EXPECT_FALSE(issubway(p.transit, " "));
  EXPECT_FALSE(issubway(p.transit, ""));
  EXPECT_FALSE(issubway(p.transit, "va hospital"));
  // A name that fills the field exactly. With "tail" added it is 34 characters long and matches
  // after the cut, while 29 characters are compared as they are and don't match.
  const std::string thirty(30, 'q');
  (*p.transit.systm)[3][p.transit.lengthoflyne[3]] = thirty;
  EXPECT_TRUE(issubway(p.transit, thirty + "tail"));
  EXPECT_FALSE(issubway(p.transit, thirty.substr(0, 29)));
}

TEST_F(LookupTest, IssubwayLooksOnlyAtTheStopsInUse) {
  (*p.transit.systm)[8][p.transit.lengthoflyne[8] + 1] = "beyond the end";
  EXPECT_FALSE(issubway(p.transit, "beyond the end"));
}

TEST_F(LookupTest, ResetbrixOpensAtThePointsBlockOrStopsTheProgram) {
  FixtureExecutable f(contents);
  use_executable(p, f.path());
  resetbrix(p.transit);
  int32_t at = 0;
  ASSERT_EQ(file_position(p.transit.brix, at), 0);
  EXPECT_EQ(at, p.transit.exe_size - 42904);

  const int first_fd = p.transit.brix.fd;
  resetbrix(p.transit);  // closes the old handle before reopening
  // The system hands out the lowest free descriptor number, so getting the same one again means
  // that the old handle was closed before the new open.
  EXPECT_EQ(p.transit.brix.fd, first_fd);

  // One byte less than the block's distance puts its start at -1.
  p.transit.exe_size = 42903;  // the block would start before the file
  EXPECT_EQ(ending([&] { resetbrix(p.transit); }), "halt(0)");

  p.transit.exe_name = f.directory() + "/gone";
  EXPECT_EQ(ending([&] { resetbrix(p.transit); }), "halt(0)");
}

TEST_F(LookupTest, ReadPointReadsTheNumberedRecord) {
  contents.points[0] = {"amtrak", "south station"};
  contents.points[261] = {"museum of fine arts", "museum"};
  FixtureExecutable f(contents);
  use_executable(p, f.path());
  resetbrix(p.transit);
  // The last record is read before the first and the seventh, so each call has to find its own
  // position and can't depend on where the previous one stopped.
  read_point(p.transit, 262);
  EXPECT_EQ(p.transit.poi, (newinterestrecordtype{"museum of fine arts", "museum"}));
  read_point(p.transit, 1);
  EXPECT_EQ(p.transit.poi.newinfo, "amtrak");
  EXPECT_EQ(p.transit.poi.stop, "south station");
  read_point(p.transit, 7);
  EXPECT_EQ(p.transit.poi.newinfo, "place 7");
}

TEST_F(LookupTest, ReadPointOutsideTheBlockOrPastTheFileIsAFatalIoError) {
  FixtureExecutable f(contents);
  use_executable(p, f.path());
  resetbrix(p.transit);
  // 0 and 263 are the nearest numbers outside 1 to 262. Record 263 would lie within the file, in
  // the extra stops that follow the points, so the refusal can't be left to a failing read.
  for (int16_t k : {int16_t{0}, int16_t{-1}, int16_t{263}, int16_t{32767}}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ending([&] { read_point(p.transit, k); }), "runtime error 100");
  }
  // Record 262 starts 66 * 261 bytes into the block; the file now ends 10 bytes after that.
  ASSERT_EQ(::truncate(f.path().c_str(), p.transit.exe_size - 42904 + 66 * 261 + 10), 0);
  EXPECT_EQ(ending([&] { read_point(p.transit, 262); }), "runtime error 100");
}

TEST_F(LookupTest, ReadPointWithoutResetbrixIsFileNotOpen) {
  // The executable is complete and known to the program, so the only thing absent is the open
  // handle: read_point doesn't open brix itself.
  FixtureExecutable f(contents);
  use_executable(p, f.path());
  EXPECT_EQ(ending([&] { read_point(p.transit, 1); }), "runtime error 103");
}

}  // namespace
