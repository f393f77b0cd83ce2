#pragma once
// Writes a data set as the TSV files of a data directory.
#include <string>

#include "data_set.h"

namespace pack {

// Writes the six files a trailer carries (all but the code table cities.tsv) into `dir`, each
// in canonical order.
void write_data_set(const DataSet& d, const std::string& dir);

}  // namespace pack
