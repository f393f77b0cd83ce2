#pragma once
// Turns a checked data set into the 44,955 bytes of the trailer.
#include <cstdint>
#include <vector>

#include "data_set.h"

namespace pack {

// The trailer of `d`, which read_data_set has checked and put in canonical order.
std::vector<uint8_t> build_trailer(const DataSet& d);

// Record k (counted from 0) of block b inside a trailer.
inline uint8_t* record_in(std::vector<uint8_t>& t, const trailer::Block& b, size_t k) {
  return trailer::record_in(t.data(), b, static_cast<int32_t>(k) + 1);
}
inline const uint8_t* record_in(const std::vector<uint8_t>& t, const trailer::Block& b, size_t k) {
  return trailer::record_in(t.data(), b, static_cast<int32_t>(k) + 1);
}

}  // namespace pack
