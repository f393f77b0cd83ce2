#pragma once
// Reads the TSV files of a data directory and checks everything the trailer needs, before
// anything is written.
#include <string>
#include <vector>

#include "data_set.h"

namespace pack {

// Reads and checks `dir`; throws DataError (file:line: reason) at the first fault. The rows of
// each file come back in canonical order; every row that had to be moved to get there adds a
// line to `notes` (when given).
DataSet read_data_set(const std::string& dir, std::vector<std::string>* notes = nullptr);

// Checks a data set as a whole (names, counts, references); `dir` prefixes the file names of
// the messages. read_data_set calls it before it sorts.
void check_data_set(const DataSet& d, const std::string& dir);

// Puts every file's rows in canonical order; returns the names of the files it changed.
std::vector<std::string> sort_data_set(DataSet& d);

}  // namespace pack
