#pragma once
// The transit data of a run: the network tables, the blocks loaded from the trailer, and the
// file handles kept open on the executable between lookups.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "transit/byte_file.h"
#include "transit/network_lines.h"
#include "transit/trailer_layout.h"

using stopnames = std::array<std::string, stop_slots + 1>;  // 1..33, slot 0 unused
using stopsystm = std::array<stopnames, nolynes + 1>;       // 1..8, slot 0 unused
using bus_array_t = std::array<bus_array_record, 1502>;     // 1..1501

struct Transit {
  std::unique_ptr<stopsystm> systm;                 // built at start-up
  std::array<int16_t, nolynes + 1> lengthoflyne{};  // 1..8

  std::string exe_name;
  int32_t exe_size = 0;

  std::unique_ptr<bus_array_t> bus_array;  // 1..no_bus_records in use
  int16_t no_bus_records = 0;
  std::array<bustime_record, 201> bustime_array{};  // 1..200
  int16_t no_time_records = 0;
  std::array<city_data_record_type, 1001> city_array{};  // 1..1000
  std::array<pointkey_record, 1002> pointkeyarray{};     // 1..1001
  int16_t number_points_interest = 0;

  newinterestrecordtype poi;
  extra_bus_record_type extra_bus_record;

  // Open during start-up only: every handle start-up opens on the executable takes this one's
  // descriptor, so the file is opened once for all the blocks read then (file_open_read).
  ByteFile executable;

  // The handles kept on the executable (the loaders' handles are their own): the lookups reopen
  // them, and they stay open between lookups until the exit procedure closes them.
  ByteFile extra_bus_file;  // the extra stop names
  ByteFile brix;            // the points of interest
};
