#pragma once
// The three things the packer does: pack data/ into a trailer, attach a trailer to the linked
// program, unpack a trailer back into TSV files. Each throws DataError on a fault.
#include <string>
#include <vector>

namespace pack {

// Checks `data_dir` and writes its trailer to `out`; returns the notes of the reading.
std::vector<std::string> pack_command(const std::string& data_dir, const std::string& out);

// Writes `program` followed by `trailer_path` (exactly one trailer long) to `out`, mode 0755,
// through a temporary file and a rename; `out` may be `program` itself.
void attach_command(const std::string& program, const std::string& trailer_path,
                    const std::string& out);

// Reads the last 44,955 bytes of `input` and writes the TSV files they hold into `out_dir`.
void unpack_command(const std::string& input, const std::string& out_dir);

}  // namespace pack
