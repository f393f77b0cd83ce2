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

}  // namespace

void CursorShapeReply::watch(std::string_view bytes) {
  if (answered_) return;
  tail_.append(bytes);
  size_t at = 0;
  while ((at = tail_.find('\x1b', at)) != std::string::npos) {
    size_t length = 0;
    std::string ps;
    switch (look_at(std::string_view(tail_).substr(at), length, ps)) {
      case Seen::style:
        shape_ = "\x1b[" + ps + " q";
        answered_ = true;
        break;
      case Seen::attributes:
        answered_ = true;
        break;
      case Seen::more:
        tail_.erase(0, at);  // wait for the rest
        return;
      case Seen::nothing:
        ++at;
        continue;
    }
    tail_.clear();
    return;
  }
  tail_.clear();
}

std::string cursor_shape_reset(const std::optional<std::string>& reported,
                               std::string_view terminfo_reset) {
  if (reported) return *reported;
  // A plain escape sequence: ESC, then printable bytes only, and short.
  const bool plain = terminfo_reset.size() >= 2 && terminfo_reset.size() <= 16 &&
                     terminfo_reset[0] == '\x1b' &&
                     std::all_of(terminfo_reset.begin() + 1, terminfo_reset.end(),
                                 [](char c) { return c >= 0x20 && c < 0x7F; });
  return plain ? std::string(terminfo_reset) : std::string();
}

std::string restore_sequence_with(std::string_view shape_reset) {
  return "\x1b[0m" + std::string(shape_reset) + "\x1b[?25h";
}
