#pragma once
// Tab-separated files with a header row, and the error that names a file and a line.
#include <stdexcept>
#include <string>
#include <vector>

namespace pack {

// A fault in the data: where it is (file and line, 0 for the file as a whole) and why.
struct DataError : std::runtime_error {
  DataError(const std::string& file, int line, const std::string& reason);
  std::string file;
  int line;
  std::string reason;
};

struct TsvRow {
  int line = 0;
  std::vector<std::string> fields;
};

// Reads `path`, checks that its header row is exactly `header` and that every row has as many
// fields; blank lines are faults too (a hole in a table is more likely a slip than a wish).
std::vector<TsvRow> read_tsv(const std::string& path, const std::vector<std::string>& header);

// Writes `rows` under `header` to `path`, replacing the file whole.
void write_tsv(const std::string& path, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows);

// The bytes of a file, or a DataError naming it.
std::string read_whole_file(const std::string& path);

// Writes `bytes` to `path` through a temporary file in the same directory and a rename, so
// that `path` is either the old file or the whole new one; `mode` is the new file's mode.
void replace_file(const std::string& path, const std::string& bytes, unsigned mode);

}  // namespace pack
