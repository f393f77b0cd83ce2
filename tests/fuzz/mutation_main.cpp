// Drives the trailer fuzz target without libFuzzer: writes the seed executables, replays given
// inputs, or runs a repeatable series of random mutations of the seeds (the quick form that the
// normal test run uses).
//   zarnip_fuzz_mutate --seeds DIR
//   zarnip_fuzz_mutate --runs N [--seed S]
//   zarnip_fuzz_mutate FILE...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "trailer_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// A trailer shaped like the shipped one: every record names a stop, every index entry a point.
TrailerContents plausible_contents() {
  TrailerContents c;
  for (int k = 1; k <= 186; ++k) c.bus_times.push_back({std::to_string(k), 2300, 0, 1, 15, 0});
  for (int k = 1; k <= 262; ++k)
    c.points.push_back({"point of interest " + std::to_string(k), "park street"});
  for (int k = 1; k <= 384; ++k) c.extra_stops.push_back("extra stop " + std::to_string(k));
  for (int k = 1; k <= 824; ++k) {
    const bool extra = k % 3 == 0;
    c.bus_stops.push_back({static_cast<uint16_t>(extra ? 9 : k % 8 + 1),
                           static_cast<uint16_t>(extra ? k % 384 + 1 : k % 12 + 1),
                           k % 5 == 0 ? "C5" : std::to_string(k % 120), 1, !extra, 'm',
                           static_cast<int16_t>(k)});
    c.cities.push_back({static_cast<uint8_t>(k % 40), static_cast<uint8_t>(k % 9)});
  }
  for (int k = 1; k <= 262; ++k) c.points_index.push_back(static_cast<int16_t>((k * 37) % 262 + 1));
  return c;
}

std::vector<std::vector<uint8_t>> seeds() {
  const TrailerContents c = plausible_contents();
  const std::vector<uint8_t> trailer = build_trailer(c);
  std::vector<std::vector<uint8_t>> out;
  auto with_prefix = [&](size_t prefix, uint8_t first) {
    std::vector<uint8_t> file(prefix, 0x90);
    if (prefix > 0) file[0] = first;
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
  };
  out.push_back(with_prefix(64, 0));  // colour terminal
  out.push_back(with_prefix(65, 1));  // monochrome terminal
  auto appended = with_prefix(64, 0);
  appended.insert(appended.end(), 14, 0);
  out.push_back(appended);
  out.push_back(std::vector<uint8_t>(trailer.begin() + 1000, trailer.end()));  // too short
  return out;
}

// One random change: flip bits, overwrite bytes, set a record field to an edge value, or make
// the file shorter or longer at either end.
void mutate(std::vector<uint8_t>& file, std::mt19937& rng) {
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  while (file.size() < 2) file.push_back(0);
  switch (pick(6)) {
    case 0:
      file[pick(file.size())] ^= static_cast<uint8_t>(1u << pick(8));
      break;
    case 1:
      for (size_t i = pick(64) + 1, at = pick(file.size()); i > 0 && at < file.size(); --i, ++at)
        file[at] = static_cast<uint8_t>(rng());
      break;
    case 2: {
      static const uint16_t edges[] = {0,   1,   8,   9,   10,   33,    34,
                                       262, 263, 384, 385, 1501, 32767, 65535};
      const size_t at = pick(file.size() - 1);
      const uint16_t v = edges[pick(std::size(edges))];
      file[at] = static_cast<uint8_t>(v & 0xFF);
      file[at + 1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    case 3:
      file[pick(file.size())] = static_cast<uint8_t>(200 + pick(56));  // a length byte too big
      break;
    case 4: {  // a few bytes fewer at either end; now and then a deep cut
      const size_t n = pick(20) == 0 ? pick(file.size()) : std::min(file.size() - 1, pick(64) + 1);
      if (pick(2))
        file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
      else
        file.resize(file.size() - n);
      break;
    }
    default: {  // a few bytes more at either end
      const std::vector<uint8_t> extra(pick(100) + 1, static_cast<uint8_t>(rng()));
      file.insert(pick(2) ? file.begin() : file.end(), extra.begin(), extra.end());
      break;
    }
  }
}

std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0) {
    int n = 0;
    for (const auto& s : seeds()) {
      const std::string path = std::string(argv[2]) + "/seed-" + std::to_string(++n);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));
    }
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--runs") == 0) {
    const long runs = std::strtol(argv[2], nullptr, 10);
    const unsigned seed =
        argc >= 5 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 1u;
    std::mt19937 rng(seed);
    const auto base = seeds();
    for (long r = 0; r < runs; ++r) {
      std::vector<uint8_t> file = base[static_cast<size_t>(r) % base.size()];
      const int changes = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < changes; ++i) mutate(file, rng);
      LLVMFuzzerTestOneInput(file.data(), file.size());
    }
    std::printf("%ld mutated executables ran (seed %u)\n", runs, seed);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const auto bytes = read_file(argv[i]);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  return 0;
}
