#pragma once
// Turns a checked data set into the 44,955 bytes of the trailer.
#include <cstdint>
#include <vector>

#include "data_set.h"

namespace pack {

// The trailer of `d`, which read_data_set has checked and put in canonical order.
std::vector<uint8_t> build_trailer(const DataSet& d);

// Where block `b` starts inside a trailer.
inline size_t block_start(const trailer::Block& b) {
  return static_cast<size_t>(trailer::trailer_size - b.distance);
}

}  // namespace pack
