#pragma once
// Reads the 44,955 bytes of a trailer back into the rows of the TSV files.
#include <cstdint>
#include <string>
#include <vector>

#include "data_set.h"

namespace pack {

// The data set a trailer holds, in canonical order. `source` names the trailer in messages. The
// code table (cities.tsv) is not in a trailer, so `cities` stays empty; the stops keep their
// city codes. Throws DataError for a trailer the TSV files cannot express.
DataSet unpack_trailer(const std::vector<uint8_t>& trailer_bytes, const std::string& source);

// The last 44,955 bytes of `bytes` (an executable or a bare trailer).
std::vector<uint8_t> trailer_of(const std::string& bytes, const std::string& source);

}  // namespace pack
