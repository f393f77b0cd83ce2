#include "terminal/cursor_shape.h"

#include <algorithm>
#include <cctype>

namespace {

// The longest answer looked for; anything longer is no answer to these questions.
constexpr size_t longest_answer = 64;

bool all_digits(std::string_view s) {
  return !s.empty() && s.size() <= 2 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What the bytes from an ESC are: an answer, perhaps the start of one, or nothing of ours.
enum class Seen { nothing, more, style, attributes };

// DECRQSS's answer "ESC P 1 $ r Ps SP q ESC \" (older xterms say 0 for a valid request), or the
// device attributes "ESC [ ? Ps ; ... c". length: the bytes it covers; ps: the style.
Seen look_at(std::string_view b, size_t& length, std::string& ps) {
  const std::string_view dcs = "\x1bP", da = "\x1b[?";
  if (b.size() < 3)
    return dcs.substr(0, b.size()) == b || da.substr(0, b.size()) == b ? Seen::more : Seen::nothing;
  if (b.substr(0, 3) == da) {
    for (size_t i = 3; i < b.size() && i < longest_answer; ++i) {
      const char c = b[i];
      if (c == 'c') return length = i + 1, Seen::attributes;
      if (!(std::isdigit(static_cast<unsigned char>(c)) || c == ';')) return Seen::nothing;
    }
    return b.size() < longest_answer ? Seen::more : Seen::nothing;
  }
  if (b.substr(0, 2) != dcs) return Seen::nothing;
  const size_t end = b.find("\x1b\\", 2);
  if (end == std::string_view::npos) return b.size() < longest_answer ? Seen::more : Seen::nothing;
  const std::string_view body = b.substr(2, end - 2);
  length = end + 2;
  if (body.size() < 3 || (body[0] != '0' && body[0] != '1') || body.substr(1, 2) != "$r")
    return Seen::nothing;  // another string, or the request refused ("ESC P 0 $ r ESC \")
  const std::string_view style = body.substr(3);
  if (style.size() < 3 || style.substr(style.size() - 2) != " q") return Seen::nothing;
  if (!all_digits(style.substr(0, style.size() - 2))) return Seen::nothing;
  ps = std::string(style.substr(0, style.size() - 2));
  return Seen::style;
}

// What an answer's first bytes are when they are surely one: the device attributes' ESC [ ?, or
// the style's ESC P and the digit before $ r.
bool begins_an_answer(std::string_view b) {
  return b.substr(0, 3) == "\x1b[?" || b.substr(0, 3) == "\x1bP1" || b.substr(0, 3) == "\x1bP0";
}

// The 7-bit form of the answers' C1 introducers (DCS, CSI, ST) sent as single bytes.
void append_seven_bit(std::string& to, std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\x90' || c == '\x9b' || c == '\x9c') {
      to += '\x1b';
      to += static_cast<char>(static_cast<unsigned char>(c) - 0x40);
    } else {
      to += c;
    }
  }
}

}  // namespace

void CursorShapeReply::watch(std::string_view bytes) {
  if (complete_) return;
  append_seven_bit(tail_, bytes);
  size_t at = 0;
  while ((at = tail_.find('\x1b', at)) != std::string::npos) {
    size_t length = 0;
    std::string ps;
    started_ = started_ || begins_an_answer(std::string_view(tail_).substr(at));
    switch (look_at(std::string_view(tail_).substr(at), length, ps)) {
      case Seen::style:
        if (!shape_) shape_ = "\x1b[" + ps + " q";
        at += length;  // the device attributes follow
        continue;
      case Seen::attributes:
        complete_ = true;
        tail_.clear();
        return;
      case Seen::more:
        tail_.erase(0, at);  // wait for the rest
        return;
      case Seen::nothing:
        ++at;
        continue;
    }
  }
  tail_.clear();
}

std::string restore_sequence_with(std::string_view shape_reset) {
  return "\x1b[0m" + std::string(shape_reset) + "\x1b[?25h";
}
