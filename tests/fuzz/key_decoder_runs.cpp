// Drives the key decoder's property target without libFuzzer: replays given inputs, or runs a
// repeatable series of random inputs (the quick form that the normal test run uses).
//   zarnip_fuzz_keys --runs N [--seed S]
//   zarnip_fuzz_keys FILE...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Random bytes, most of them from the escape grammar so that sequences and strings form.
std::vector<uint8_t> random_input(std::mt19937& rng) {
  static const char grammar[] =
      "\x1b\x1b\x1b[[]]OPX_^M~;;0123456789<?$@ABCDHFZ\x07\\\r\x7f\xc3\xa9\xe2";
  std::vector<uint8_t> input(rng() % 200);
  for (auto& b : input)
    b = rng() % 4 ? static_cast<uint8_t>(grammar[rng() % (sizeof grammar - 1)])
                  : static_cast<uint8_t>(rng());
  return input;
}

std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--runs") == 0) {
    const long runs = std::strtol(argv[2], nullptr, 10);
    const unsigned seed =
        argc >= 5 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 1u;
    std::mt19937 rng(seed);
    for (long r = 0; r < runs; ++r) {
      const auto input = random_input(rng);
      LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld key decoder inputs held every property (seed %u)\n", runs, seed);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const auto bytes = read_file(argv[i]);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  return 0;
}
