#include "trailer_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "quiz/program.h"

namespace {

// Encodes up to b.records items of v into block b of t.
template <typename T>
void fill_block(std::vector<uint8_t>& t, const trailer::Block& b, const std::vector<T>& v) {
  for (size_t k = 0; k < v.size() && k < static_cast<size_t>(b.records); ++k)
    encode_record(v[k], trailer::record_in(t.data(), b, static_cast<int32_t>(k) + 1));
}

}  // namespace

// The 44,955 trailer bytes (records beyond a block's capacity are left out).
std::vector<uint8_t> build_trailer(const TrailerContents& c) {
  std::vector<uint8_t> t(static_cast<size_t>(trailer::trailer_size), 0);
  fill_block(t, trailer::config_block, std::vector<config_record>{c.config});
  fill_block(t, trailer::bus_times_block, c.bus_times);
  fill_block(t, trailer::points_block, c.points);
  std::vector<extra_bus_record_type> extra;
  for (const auto& name : c.extra_stops) extra.push_back({name});
  fill_block(t, trailer::extra_stops_block, extra);
  fill_block(t, trailer::city_block, c.cities);
  fill_block(t, trailer::bus_stops_block, c.bus_stops);
  std::vector<pointkey_record> index;
  for (int16_t k : c.points_index) index.push_back({k});
  if (index.empty())
    for (int16_t k = 1; k <= trailer::points_index_block.records; ++k) index.push_back({k});
  fill_block(t, trailer::points_index_block, index);
  return t;
}

FixtureExecutable::FixtureExecutable(const TrailerContents& contents, const std::string& prefix,
                                     const std::string& appended) {
  std::vector<uint8_t> bytes(prefix.begin(), prefix.end());
  const auto t = build_trailer(contents);
  bytes.insert(bytes.end(), t.begin(), t.end());
  bytes.insert(bytes.end(), appended.begin(), appended.end());
  write(bytes);
}

FixtureExecutable::FixtureExecutable(const std::vector<uint8_t>& bytes) { write(bytes); }

void FixtureExecutable::write(const std::vector<uint8_t>& bytes) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarnip-fixture-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  path_ = dir_ + "/zarnip";
  std::ofstream(path_, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ::chmod(path_.c_str(), 0755);
}

FixtureExecutable::~FixtureExecutable() {
  // Tests may have made the file or directory read-only; give the owner back write access.
  ::chmod(dir_.c_str(), 0700);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// The file's bytes as they are on disk now.
std::vector<uint8_t> FixtureExecutable::bytes() const {
  std::ifstream in(path_, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The five configuration bytes as they are on disk now.
config_record FixtureExecutable::stored_config() const {
  const auto b = bytes();
  if (b.size() < static_cast<size_t>(trailer::trailer_size))
    throw std::runtime_error("fixture shorter than a trailer");
  return decode_config(
      b.data() + trailer::block_position(static_cast<int32_t>(b.size()), trailer::config_block));
}

// Points p's executable at path, as start-up does: exe_name, and exe_size from the file.
void use_executable(Program& p, const std::string& path) {
  p.transit.exe_name = path;
  struct stat st {};
  p.transit.exe_size = ::stat(path.c_str(), &st) == 0 ? static_cast<int32_t>(st.st_size) : 0;
}

// The number of file descriptors this process has open now (the listing's own included, so
// compare two counts).
int open_fd_count() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}
