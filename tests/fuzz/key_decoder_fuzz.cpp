// Properties of the key decoder on any input:
// - the same bytes give the same keys whether they arrive whole or split at any points with
//   gaps under the Escape wait (and ticks in between);
// - nothing stays pending once input settles: no deadline, and a key typed after a pause
//   comes out as itself;
// - a stream made of keys and terminal or mouse reports (with 7-bit or 8-bit introducers)
//   gives exactly the keys' codes: no key comes out of a report, however it is split, and an
//   Escape typed just before a report still counts.
// The input's first bytes choose the splits and the made-up stream; the rest is fed as it is.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

namespace {

using Codes = std::vector<uint8_t>;

[[noreturn]] void fail(const char* what, const std::string& bytes) {
  std::fprintf(stderr, "key decoder property broken: %s\ninput:", what);
  for (unsigned char ch : bytes) std::fprintf(stderr, " %02x", ch);
  std::fprintf(stderr, "\n");
  std::abort();
}

Codes take_all(KeyDecoder& d) {
  Codes out;
  while (d.has_key()) out.push_back(d.take());
  return out;
}

// Feeds bytes as one read at time 1000; gives the keys once settled, and the time of the read.
Codes decode_whole(const std::string& bytes) {
  KeyDecoder d;
  d.feed(bytes, 1000);
  d.tick(1000 + KeyDecoder::escape_wait_ms);
  return take_all(d);
}

// Feeds bytes in random pieces with random gaps under the wait and stray ticks between them;
// checks that nothing is left pending after the input settles.
Codes decode_split(const std::string& bytes, std::mt19937& rng) {
  KeyDecoder d;
  int64_t t = 1000;
  Codes out;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t n = 1 + rng() % std::min<size_t>(bytes.size() - at, rng() % 2 ? 3 : 64);
    d.feed(std::string_view(bytes).substr(at, n), t);
    at += n;
    const int64_t gap = static_cast<int64_t>(rng() % KeyDecoder::escape_wait_ms);
    if (rng() % 3 == 0) d.tick(t + static_cast<int64_t>(rng() % (gap + 1)));  // too early
    if (rng() % 2) {
      const Codes some = take_all(d);
      out.insert(out.end(), some.begin(), some.end());
    }
    t += gap;
  }
  d.tick(t + KeyDecoder::escape_wait_ms);
  const Codes rest = take_all(d);
  out.insert(out.end(), rest.begin(), rest.end());
  if (d.deadline().has_value()) fail("something stays pending once input settles", bytes);
  d.feed("z", t + 1000);
  d.tick(t + 1000 + KeyDecoder::escape_wait_ms);
  if (take_all(d) != Codes{'z'}) fail("a key after a pause is not itself", bytes);
  return out;
}

void check_split_invariance(const std::string& bytes, std::mt19937& rng) {
  const Codes whole = decode_whole(bytes);
  for (int i = 0; i < 4; ++i)
    if (decode_split(bytes, rng) != whole) fail("split input gives other keys", bytes);
}

// Keys as terminals send them, with their codes.
struct KeyBytes {
  const char* bytes;
  Codes codes;
};
const std::vector<KeyBytes> keys = {
    {"\x1b[A", {0, 72}},
    {"\x1bOB", {0, 80}},
    {"\x1b[1;5C", {0, 77}},
    {"\x1b[3~", {0, 83}},
    {"\x1b[24;5~", {0, 134}},
    {"\x1bOP", {0, 59}},
    {"\x1b[[A", {0, 59}},
    {"\x1b\x1b[D", {0, 75}},
    {"\x1b[Z", {0, 15}},
    {"\x1bOq", {'1'}},
    {"\r", {13}},
    {"\x7f", {8}},
    {"\t", {9}},
    {"\x03", {3}},
    {"\xc3\xa9", {130}},
    {"\xe2\x96\x88", {219}},
    {"\x1b[99~", {}},
    {"\x1bx", {}},
};

// Bytes in [lo, hi], none of them in except.
std::string random_bytes(std::mt19937& rng, size_t max, int lo, int hi, const std::string& except) {
  std::string s;
  const size_t n = rng() % (max + 1);
  while (s.size() < n) {
    const char ch =
        static_cast<char>(lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)));
    if (except.find(ch) == std::string::npos) s += ch;
  }
  return s;
}

// An X10 mouse report: ESC [ M and three bytes of 32 and up.
std::string x10_report(std::mt19937& rng) {
  std::string s = "\x1b[M";
  for (int i = 0; i < 3; ++i) s += static_cast<char>(32 + rng() % 224);
  return s;
}

// A report sent with 8-bit C1 introducers, raw or in UTF-8: a string (DCS, OSC, APC, PM, SOS)
// ended by the 8-bit or the 7-bit ST or BEL, or device attributes after CSI.
std::string c1_report(std::mt19937& rng) {
  const bool utf8 = rng() % 2;
  auto c1 = [utf8](char byte) { return utf8 ? std::string("\xc2") + byte : std::string(1, byte); };
  if (rng() % 4 == 0) return c1('\x9b') + "?" + std::to_string(rng() % 100u) + ";22c";
  const char openers[] = {'\x90', '\x9d', '\x9f', '\x9e', '\x98'};
  const std::string ends[] = {c1('\x9c'), "\x1b\\", "\x07"};
  return c1(openers[rng() % 5]) + random_bytes(rng, 40, 0x20, 0x7e, "") + ends[rng() % 3];
}

// A report a terminal may send unasked or late: strings, mouse reports, replies.
std::string random_report(std::mt19937& rng) {
  const std::string st = "\x1b\\";
  const std::string no_end = std::string("\x07\x1b", 2);
  switch (rng() % 10) {
    case 8:
    case 9:
      return c1_report(rng);
    case 0:  // OSC: a colour or a title, ended by BEL or ST
      return "\x1b]" + random_bytes(rng, 40, 0, 255, no_end) + (rng() % 2 ? "\x07" : st);
    case 1: {  // DCS, APC, PM, SOS, ended by ST
      const char opener[] = {'P', '_', '^', 'X'};
      return std::string("\x1b") + opener[rng() % 4] + random_bytes(rng, 40, 0, 255, no_end) + st;
    }
    case 2:
    case 3:
      return x10_report(rng);
    case 4:  // SGR mouse, press or release
      return "\x1b[<" + std::to_string(rng() % 64) + ';' + std::to_string(rng() % 300) + ';' +
             std::to_string(rng() % 300) + (rng() % 2 ? 'M' : 'm');
    case 5:  // device attributes
      return "\x1b[?" + std::to_string(rng() % 100u) + ";1;2c";
    case 6:  // a mode report
      return "\x1b[?" + std::to_string(rng() % 3000) + ";" + std::to_string(rng() % 5) + "$y";
    default:  // focus in or out
      return rng() % 2 ? "\x1b[I" : "\x1b[O";
  }
}

// A stream of keys and reports; expected gets the keys' codes.
std::string random_stream(std::mt19937& rng, Codes& expected) {
  std::string s;
  const int tokens = 1 + static_cast<int>(rng() % 12);
  for (int i = 0; i < tokens; ++i) {
    const auto pick = rng() % 3;
    if (pick == 0) {
      const char ch = static_cast<char>(' ' + rng() % 95);  // a printable key
      s += ch;
      expected.push_back(static_cast<uint8_t>(ch));
    } else if (pick == 1) {
      const KeyBytes& k = keys[rng() % keys.size()];
      s += k.bytes;
      expected.insert(expected.end(), k.codes.begin(), k.codes.end());
    } else {
      // An Escape typed just before a report the terminal sends is a key of its own: before
      // a string, a mouse report or a reply (private parameters), none of which a key sends.
      const std::string report = random_report(rng);
      const bool csi_no_key = report.size() > 2 && report.compare(0, 2, "\x1b[") == 0 &&
                              std::string_view("<=>?M").find(report[2]) != std::string_view::npos;
      if (rng() % 4 == 0 && (report.compare(0, 2, "\x1b[") != 0 || csi_no_key)) {
        s += '\x1b';
        expected.push_back(27);
      }
      s += report;
    }
  }
  if (rng() % 4 == 0) {  // a lone Escape can only end a burst
    s += '\x1b';
    expected.push_back(27);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t seed = 0;
  for (size_t i = 0; i < size && i < 4; ++i) seed = seed << 8 | data[i];
  std::mt19937 rng(seed);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  check_split_invariance(bytes, rng);

  Codes expected;
  const std::string stream = random_stream(rng, expected);
  if (decode_whole(stream) != expected) fail("a report gave a key, or a key was lost", stream);
  check_split_invariance(stream, rng);
  return 0;
}
