/*
 * Each command takes in its input whole, checks or converts it in memory, and only then touches
 * the output. A fault found in the input therefore leaves an earlier output as it was. Packing and
 * unpacking meet in DataSet: one command builds it from the TSV files, the other from a trailer.
 */
#include "packer_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "data_reader.h"
#include "data_writer.h"
#include "trailer_builder.h"
#include "trailer_unpacker.h"
#include "tsv_file.h"

namespace pack {

std::vector<std::string> pack_command(const std::string& data_dir, const std::string& out) {
  std::vector<std::string> notes;
  const DataSet d = read_data_set(data_dir, &notes);
  const std::vector<uint8_t> t = build_trailer(d);
  replace_output_file(out, std::string(t.begin(), t.end()), 0644);
  return notes;
}

void attach_command(const std::string& program, const std::string& trailer_path,
                    const std::string& out) {
  const std::string t = read_input_file(trailer_path);
  if (t.size() != static_cast<size_t>(trailer::trailer_size))
    throw DataError(trailer_path, 0,
                    "holds " + std::to_string(t.size()) + " bytes; a trailer is exactly " +
                        std::to_string(trailer::trailer_size));
  const std::string p = read_input_file(program);
  replace_output_file(out, p + t, 0755);
}

void unpack_command(const std::string& input, const std::string& out_dir) {
  const DataSet d = unpack_trailer(trailer_of(read_input_file(input), input), input);
  // A directory that already exists is reused. Only the last part of the path is created, so a
  // missing parent is an error.
  if (mkdir(out_dir.c_str(), 0755) != 0 && errno != EEXIST)
    throw DataError(out_dir, 0,
                    std::string("cannot create the directory: ") + std::strerror(errno));
  write_data_set(d, out_dir);
}

}  // namespace pack
