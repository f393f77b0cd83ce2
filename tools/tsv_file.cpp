#include "tsv_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/file_io.h"
#include "runtime/text_split.h"

namespace pack {

namespace {

// The message text of a DataError.
std::string where(const std::string& file, int line, const std::string& reason) {
  const std::string text =
      line > 0 ? file + ":" + std::to_string(line) + ": " + reason : file + ": " + reason;
  return shown(text);
}

}  // namespace

std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Without the cast, a byte such as 0xE9 could be negative and would print with extra leading
    // digits.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    }
  }
  return out;
}

std::string quoted(std::string_view field) {
  if (field.size() <= quoted_bytes) return "'" + std::string(field) + "'";
  return "'" + std::string(field.substr(0, quoted_bytes)) + "...' (" +
         std::to_string(field.size()) + " bytes)";
}

// Only the message from what() is escaped; file and reason keep their text as given.
DataError::DataError(const std::string& f, int l, const std::string& r)
    : std::runtime_error(where(f, l, r)), file(f), line(l), reason(r) {}

std::string read_input_file(const std::string& path) {
  std::optional<std::string> bytes = ::read_whole_file(path, max_input_bytes);
  if (bytes) return std::move(*bytes);
  // errno still holds the cause left by the failed read, so nothing that may change it can come
  // before these tests.
  if (errno == EINVAL) throw DataError(path, 0, "cannot read: not a regular file");
  if (errno == EFBIG)
    throw DataError(path, 0,
                    "cannot read: larger than " + std::to_string(max_input_bytes >> 20) +
                        " MiB, which no data file or program of this kind reaches");
  throw DataError(path, 0, std::string("cannot read: ") + std::strerror(errno));
}

std::vector<TsvRow> read_tsv(const std::string& path, const std::vector<std::string>& header) {
  const std::string text = read_input_file(path);
  std::vector<TsvRow> rows;
  size_t from = 0;
  int line = 0;
  bool saw_header = false;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    // The last line may lack its newline. A newline at the very end starts no further line, so it
    // is not taken for a blank one.
    if (end == std::string::npos) end = text.size();
    std::string s = text.substr(from, end - from);
    from = end + 1;
    ++line;
    if (!s.empty() && s.back() == '\r')
      throw DataError(path, line, "line ends in CR LF; use plain LF");
    std::vector<std::string> fields = split_line(s, '\t');
    // Tested before the blank-line check, so an empty first line is reported as a wrong header.
    if (!saw_header) {
      if (fields != header) {
        std::string want;
        for (const auto& h : header) want += (want.empty() ? "" : "\\t") + h;
        throw DataError(path, line, "header must be: " + want);
      }
      saw_header = true;
      continue;
    }
    if (s.empty()) throw DataError(path, line, "blank line");
    if (fields.size() != header.size())
      throw DataError(path, line,
                      "expected " + std::to_string(header.size()) +
                          " tab-separated fields, found " + std::to_string(fields.size()));
    rows.push_back({line, std::move(fields)});
  }
  if (!saw_header) throw DataError(path, 1, "the file is empty; it needs its header row");
  return rows;
}

void write_tsv(const std::string& path, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  // Fields are joined unescaped, so they must not contain tabs or newlines themselves.
  auto put = [&text](const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + fields[i];
    text += '\n';
  };
  put(header);
  for (const auto& r : rows) put(r);
  replace_output_file(path, text, 0644);
}

void replace_output_file(const std::string& path, const std::string& bytes, unsigned mode) {
  // replace_file returns the error number itself, 0 for success, so the message uses err and not
  // errno.
  if (const int err = ::replace_file(path, bytes, static_cast<mode_t>(mode), ".zarnip_pack."))
    throw DataError(path, 0, std::string("cannot write: ") + std::strerror(err));
}

}  // namespace pack
