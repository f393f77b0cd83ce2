#pragma once
// Tab-separated files with a header row, and the error that names a file and a line.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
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

// The most the packer reads of one file: far above any data file or linked program.
inline constexpr size_t max_input_bytes = size_t{256} << 20;

// The bytes of a regular file of at most max_input_bytes, or a DataError naming it. Opening
// never waits (a FIFO is refused, not waited on).
std::string read_input_file(const std::string& path);

// Writes `bytes` to `path` through a temporary file in the same directory and a rename, so
// that `path` is either the old file or the whole new one; `mode` is the new file's mode.
void replace_output_file(const std::string& path, const std::string& bytes, unsigned mode);

// A field of the data as a message quotes it: in single quotes, and cut after its first
// quoted_bytes with its length said, so that a huge field cannot make a huge message.
std::string quoted(std::string_view field);
inline constexpr size_t quoted_bytes = 60;

// text with every byte outside printable ASCII (control bytes, escape sequences) shown as
// \xNN, so that a message never acts on the terminal it is printed on.
std::string shown(std::string_view text);

}  // namespace pack
