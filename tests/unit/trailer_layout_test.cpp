// The trailer's layout as the file format fixes it: each record's size, each block's distance
// from the end, and the bytes of a record as stored.
#include "transit/trailer_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(TrailerLayout, BlocksLieAtTheirFixedDistancesWithTheirRecordSizes) {
  struct Case {
    const char* what;
    trailer::Block block;
    int32_t distance, size, record_size, records;
  };
  const Case cases[] = {
      {"bus times", trailer::bus_times_block, 44950, 2046, 11, 186},
      {"points", trailer::points_block, 42904, 17292, 66, 262},
      {"extra stops", trailer::extra_stops_block, 25612, 11904, 31, 384},
      {"city", trailer::city_block, 13708, 1648, 2, 824},
      {"bus stops", trailer::bus_stops_block, 12060, 11536, 14, 824},
      {"points index", trailer::points_index_block, 524, 524, 2, 262},
      {"configuration", trailer::config_block, 44955, 5, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.block.distance, c.distance);
    EXPECT_EQ(c.block.size, c.size);
    EXPECT_EQ(c.block.record_size, c.record_size);
    EXPECT_EQ(c.block.records, c.records);
  }
  EXPECT_EQ(trailer::strbig_capacity, 30);
  EXPECT_EQ(trailer::bus_no_capacity, 4);
  EXPECT_EQ(trailer::string3_capacity, 3);
  EXPECT_EQ(trailer::record_position(100000, trailer::points_block, 3), 100000 - 42904 + 2 * 66);
}

TEST(TrailerLayout, ABusStopRecordReadsAndWritesAsStored) {
  // Record 5 of the shipped block: alewife (line 6 stop 1), route 67 with two left-over bytes
  // behind it, place 1, a subway stop, the route's first stop, next record 724.
  const std::array<uint8_t, 14> stored = {0x06, 0x00, 0x01, 0x00, 0x02, 0x36, 0x37,
                                          0x35, 0x74, 0x01, 0x01, 0x73, 0xD4, 0x02};
  const bus_array_record r = decode_record<bus_array_record>(stored.data());
  EXPECT_EQ(r, (bus_array_record{6, 1, "67", 1, 1, 's', 724}));
  std::array<uint8_t, 14> written{};
  encode_record(r, written.data());
  std::array<uint8_t, 14> clean = stored;
  clean[7] = clean[8] = 0;  // the left-overs are not written back
  EXPECT_EQ(written, clean);
}

TEST(TrailerLayout, EveryKindOfFieldKeepsItsValue) {
  const bustime_record times{"C17", -2, 2445, 1, 255, 2};
  std::array<uint8_t, 11> b{};
  encode_record(times, b.data());
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[4], 0xFE);  // little-endian, signed
  EXPECT_EQ(b[5], 0xFF);
  EXPECT_EQ(decode_record<bustime_record>(b.data()), times);

  const newinterestrecordtype point{"amtrak", "south station"};
  std::array<uint8_t, 66> p{};
  encode_record(point, p.data());
  EXPECT_EQ(p[31], 13);  // the stop's length byte
  EXPECT_EQ(p[62] | p[63] << 8, 33);
  EXPECT_EQ(p[64] | p[65] << 8, 4212);
  EXPECT_EQ(decode_record<newinterestrecordtype>(p.data()), point);

  // A string longer than its field is cut; a length byte above the capacity reads as it.
  std::array<uint8_t, 31> name{};
  encode_record(extra_bus_record_type{std::string(40, 'x')}, name.data());
  EXPECT_EQ(name[0], 30);
  name[0] = 200;
  EXPECT_EQ(decode_record<extra_bus_record_type>(name.data()).name, std::string(30, 'x'));
}

}  // namespace
