#include "console/key_decoder.h"

#include <string_view>

#include "console/cp437.h"

namespace {

constexpr char esc = '\x1b';

// What the bytes at the front of the input are.
struct Match {
  // overlong: drop it and the rest of it; string: drop it and the string it opens
  enum Kind { key, drop, more, overlong, string } kind;
  size_t length = 0;  // the bytes it covers
  std::string codes;  // the key codes, for a key
};

Match key(size_t length, std::string codes) { return {Match::key, length, std::move(codes)}; }
Match extended(size_t length, uint8_t scan_code) {
  return key(length, std::string{'\0', static_cast<char>(scan_code)});
}
Match drop(size_t length) { return {Match::drop, length, {}}; }
Match more() { return {Match::more, 0, {}}; }
Match overlong(size_t length) { return {Match::overlong, length, {}}; }
Match string_start(size_t length) { return {Match::string, length, {}}; }

// The second byte of the escapes that open a string: OSC, DCS, APC, PM and SOS. Terminals send
// them as reports (a colour, a setting); none is a key.
bool opens_string(char ch) { return ch == ']' || ch == 'P' || ch == '_' || ch == '^' || ch == 'X'; }

// The 7-bit form (the byte after ESC) of a C1 control, sent as the one byte 0x80-0x9F (8-bit
// controls) or in UTF-8 (C2 80-9F): ESC and the byte less 0x40, as the two forms are defined.
char seven_bit_form(unsigned char c1) { return static_cast<char>(c1 - 0x40); }

// The length of the C1 control at the front of b: 1 for one byte 0x80-0x9F, 2 in UTF-8 (C2 and
// 80-9F), 0 for none.
size_t is_c1(std::string_view b) {
  if (b.empty()) return 0;
  const auto c = static_cast<unsigned char>(b[0]);
  if (c >= 0x80 && c <= 0x9F) return 1;
  if (c != 0xC2 || b.size() < 2) return 0;
  const auto next = static_cast<unsigned char>(b[1]);
  return next >= 0x80 && next <= 0x9F ? 2 : 0;
}

// The string terminator (ST) in its 8-bit form; a string a C1 control opened may end with it.
constexpr char c1_string_end = '\x9c';

// ESC [ M and three bytes: an X10 mouse report, whose bytes are no keys whatever they are.
constexpr size_t x10_mouse_length = 6;

// One entry of a key table: what a sequence carries, and the key's scan code.
template <class Code>
struct KeyEntry {
  Code code;
  int scan;
};

// The scan code of code in table, or -1.
template <class Code, size_t n>
int find_key(const KeyEntry<Code> (&table)[n], Code code) {
  for (const KeyEntry<Code>& entry : table)
    if (entry.code == code) return entry.scan;
  return -1;
}

// The key tables read as a terminal's documentation lists them, a row a key.
// clang-format off

// The keys of CSI n ~ (and rxvt's n ^, n @, n $ for the same key with Ctrl or Shift).
constexpr KeyEntry<int> tilde_keys[] = {
    {1, scan::home}, {7, scan::home},  // vt220, rxvt
    {2, scan::insert},
    {3, scan::del},
    {4, scan::end}, {8, scan::end},    // vt220, rxvt
    {5, scan::page_up},
    {6, scan::page_down},
    {11, scan::f1}, {12, scan::f1 + 1}, {13, scan::f1 + 2}, {14, scan::f1 + 3}, {15, scan::f1 + 4},
    {17, scan::f1 + 5}, {18, scan::f1 + 6}, {19, scan::f1 + 7}, {20, scan::f1 + 8},
    {21, scan::f1 + 9},
    {23, scan::f11},
    {24, scan::f12},
};

// The keys of a final byte shared by the CSI and SS3 forms (cursor keys, Home, End, F1-F4); the
// lower-case finals are rxvt's with Shift or Ctrl.
constexpr KeyEntry<char> cursor_keys[] = {
    {'A', scan::up}, {'a', scan::up},
    {'B', scan::down}, {'b', scan::down},
    {'C', scan::right}, {'c', scan::right},
    {'D', scan::left}, {'d', scan::left},
    {'H', scan::home},
    {'F', scan::end},
    {'P', scan::f1}, {'Q', scan::f1 + 1}, {'R', scan::f1 + 2}, {'S', scan::f1 + 3},
};

// clang-format on

int tilde_key(int n) { return find_key(tilde_keys, n); }
int cursor_key(char final) { return find_key(cursor_keys, final); }

// The key of a complete CSI sequence: parameters, intermediates and final byte.
int csi_key(std::string_view params, bool intermediates, char final) {
  if (intermediates) return -1;
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return -1;  // private: a reply
  int first = 0;
  for (char ch : params) {
    if (ch < '0' || ch > '9') break;
    first = first * 10 + (ch - '0');
    if (first > 1000) return -1;
  }
  if (final == '~' || final == '^' || final == '@' || final == '$') return tilde_key(first);
  if (final == 'Z') return scan::shift_tab;
  // Modified cursor and function keys carry "1;m" (xterm) or just the modifier.
  return cursor_key(final);
}

// A CSI sequence: ESC [ (or its C1 form, from bytes long) parameters intermediates final, or
// the linux console's ESC [ [ A-E.
Match match_csi(std::string_view b, size_t from = 2) {
  size_t i = from;
  if (i >= b.size()) return more();
  if (b[i] == 'M') {
    const size_t length = from + x10_mouse_length - 2;
    return b.size() < length ? more() : drop(length);
  }
  if (b[i] == '[' && b[0] == esc) {
    if (i + 1 >= b.size()) return more();
    const char f = b[i + 1];
    if (f >= 'A' && f <= 'E') return extended(i + 2, static_cast<uint8_t>(scan::f1 + (f - 'A')));
    return drop(i + 2);
  }
  bool intermediates = false;
  // rxvt ends a shifted key with $; after private parameters (a reply) $ is an intermediate.
  const bool private_params = b[i] >= '<' && b[i] <= '?';
  for (; i < b.size(); ++i) {
    const auto ch = static_cast<unsigned char>(b[i]);
    if (i > 40) return overlong(i);  // no key is this long
    if (ch >= 0x30 && ch <= 0x3F) {
      if (intermediates) return drop(i);  // parameters after intermediates: not a sequence
      continue;
    }
    if ((ch == '$' && !private_params) || (ch >= 0x40 && ch <= 0x7E)) {
      const int k = csi_key(b.substr(from, i - from), intermediates, static_cast<char>(ch));
      if (k < 0) return drop(i + 1);
      return extended(i + 1, static_cast<uint8_t>(k));
    }
    if (ch >= 0x20 && ch <= 0x2F) {
      intermediates = true;
      continue;
    }
    return drop(i);  // a byte that cannot be in a sequence ends it; the byte is read afresh
  }
  return more();
}

// An SS3 sequence: ESC O (or its C1 form, from bytes long), an optional modifier, and a final
// byte.
Match match_ss3(std::string_view b, size_t from = 2) {
  for (size_t i = from; i < b.size(); ++i) {
    const char ch = b[i];
    if (i > from + 6) return overlong(i);
    if ((ch >= '0' && ch <= '9') || ch == ';') continue;
    if (ch >= 0x40 && ch <= 0x7E) {
      // The keypad in application mode: digits, Enter and the operators.
      if (ch >= 'p' && ch <= 'y')
        return key(i + 1, std::string(1, static_cast<char>('0' + (ch - 'p'))));
      if (ch == 'M') return key(i + 1, "\r");
      if (ch >= 'j' && ch <= 'o' && ch != 'l')
        return key(i + 1, std::string(1, "*+,-./"[ch - 'j']));
      const int k = cursor_key(ch);
      if (k < 0) return drop(i + 1);
      return extended(i + 1, static_cast<uint8_t>(k));
    }
    return drop(i);
  }
  return more();
}

// What starts with ESC: a lone Escape, a sequence, Alt with a sequence, or Alt with a key.
Match match_escape(std::string_view b, bool settle) {
  if (b.size() == 1) return settle ? key(1, "\x1b") : more();
  Match m = more();
  if (b[1] == '[') {
    m = match_csi(b);
  } else if (b[1] == 'O') {
    m = match_ss3(b);
  } else if (b[1] == esc) {
    // ESC ESC [ ... is Alt with a key sequence; otherwise the first ESC was a key of its own, as
    // it is before a report (private parameters, a mouse report), which no key sends.
    if (b.size() == 2) return settle ? key(1, "\x1b") : more();
    if (b[2] != '[' && b[2] != 'O') return key(1, "\x1b");
    if (b[2] == '[' && b.size() == 3) return settle ? key(1, "\x1b") : more();
    if (b[2] == '[' && (b[3] == 'M' || (b[3] >= '<' && b[3] <= '?'))) return key(1, "\x1b");
    m = match_escape(b.substr(1), false);
    if (m.kind != Match::more) m.length += 1;
  } else if (opens_string(b[1])) {
    return string_start(2);
  } else if (is_c1(b.substr(1)) != 0) {
    return key(1, "\x1b");  // before a report with a C1 introducer: a key of its own
  } else if (b.size() == 2 && b[1] == '\xc2' && !settle) {
    return more();  // perhaps a C1 control in UTF-8
  } else {
    return drop(2);  // Alt with a key: the console has no such key code here
  }
  if (m.kind == Match::more && settle) return drop(b.size());  // cut short: dropped whole
  return m;
}

// A C1 control of length bytes (one byte, or two in UTF-8) at the front of b: CSI, SS3 and the
// strings' openers read as their 7-bit forms; the others are dropped.
Match match_c1(std::string_view b, size_t length, bool settle) {
  const char form = seven_bit_form(static_cast<unsigned char>(b[length - 1]));
  if (opens_string(form)) return string_start(length);
  if (form != '[' && form != 'O') return drop(length);
  Match m = form == '[' ? match_csi(b, length) : match_ss3(b, length);
  if (m.kind == Match::more && settle) return drop(b.size());  // cut short: dropped whole
  return m;
}

// A character in UTF-8: its code page 437 code, or dropped when it has none or is malformed.
Match match_utf8(std::string_view b, bool settle) {
  const auto lead = static_cast<unsigned char>(b[0]);
  size_t n;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return drop(1);
  }
  for (size_t i = 1; i < n; ++i) {
    if (i >= b.size()) return settle ? drop(b.size()) : more();
    const auto ch = static_cast<unsigned char>(b[i]);
    if (ch < (i == 1 ? lo : 0x80) || ch > (i == 1 ? hi : 0xBF)) return drop(i);
    cp = (cp << 6) | (ch & 0x3F);
  }
  const int code = unicode_to_cp437(cp);
  if (code < 0) return drop(n);
  return key(n, std::string(1, static_cast<char>(code)));
}

// Plain bytes: printable characters and control keys as the console reports them.
Match match_front(std::string_view b, bool settle) {
  const auto c = static_cast<unsigned char>(b[0]);
  if (c == 0x1b) return match_escape(b, settle);
  if (const size_t length = is_c1(b)) return match_c1(b, length, settle);
  if (c >= 0x80) return match_utf8(b, settle);
  if (c == '\n') return key(1, "\r");
  if (c == 0x7F) return key(1, "\b");
  if (c == 0) return extended(1, scan::ctrl_at);  // Ctrl+@: a lone 0 would start an extended key
  return key(1, std::string(1, static_cast<char>(c)));
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  tick(now_ms);  // what waited through a pause is settled before the new bytes
  if (now_ms - last_byte_ms_ >= escape_wait_ms) dropping_ = Dropping::nothing;  // a pause ends it
  pending_.append(bytes);
  last_byte_ms_ = now_ms;
  decode(false);
}

void KeyDecoder::tick(int64_t now_ms) {
  if (!pending_.empty() && now_ms - last_byte_ms_ >= escape_wait_ms) decode(true);
}

std::optional<int64_t> KeyDecoder::deadline() const {
  if (pending_.empty()) return std::nullopt;
  return last_byte_ms_ + escape_wait_ms;
}

uint8_t KeyDecoder::take() {
  const uint8_t code = keys_.front();
  keys_.pop_front();
  return code;
}

// Drops the string's bytes up to its end: BEL, ST (ESC and a backslash, or in a string a C1
// control opened, its 8-bit form too), or an ESC that starts something new, as terminals end a
// string at any ESC. False while a last ESC waits for more.
bool KeyDecoder::drop_string(bool settle, size_t& at) {
  const std::string_view ends =
      dropping_ == Dropping::c1_string ? std::string_view("\x07\x1b\x9c", 3) : "\x07\x1b";
  const size_t end = pending_.find_first_of(ends, at);
  if (end == std::string::npos) {
    at = pending_.size();
    return true;
  }
  if (pending_[end] == '\x07' || pending_[end] == c1_string_end) {
    at = end + 1;
  } else if (end + 1 < pending_.size()) {
    at = pending_[end + 1] == '\\' ? end + 2 : end;
  } else if (settle) {
    at = pending_.size();  // the string's own ESC, cut short: no Escape key
  } else {
    at = end;
    return false;
  }
  dropping_ = Dropping::nothing;
  return true;
}

void KeyDecoder::decode(bool settle) {
  if (settle && dropping_ == Dropping::sequence) dropping_ = Dropping::nothing;
  // What is taken is cut off the front once, at the end: a paste of many keys costs no more
  // than its length.
  size_t at = 0;
  while (at < pending_.size()) {
    if (dropping_ == Dropping::string || dropping_ == Dropping::c1_string) {
      if (!drop_string(settle, at)) break;
      continue;
    }
    if (dropping_ == Dropping::sequence) {
      // The rest of an overlong sequence: parameters and intermediates, up to its final byte.
      const auto ch = static_cast<unsigned char>(pending_[at]);
      if (ch >= 0x20 && ch <= 0x7E) ++at;
      if (ch < 0x20 || ch > 0x3F) dropping_ = Dropping::nothing;
      continue;
    }
    const Match m = match_front(std::string_view(pending_).substr(at), settle);
    if (m.kind == Match::more) break;
    if (m.kind == Match::overlong) dropping_ = Dropping::sequence;
    if (m.kind == Match::string)
      dropping_ = pending_[at] == esc ? Dropping::string : Dropping::c1_string;
    for (char code : m.codes) keys_.push_back(static_cast<uint8_t>(code));
    at += m.length;
  }
  pending_.erase(0, at);
}
