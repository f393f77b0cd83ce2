#include "tsv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pack {

namespace {

// Splits one line at its tabs.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t tab = line.find('\t', from);
    out.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return out;
    from = tab + 1;
  }
}

// The message text of a DataError.
std::string where(const std::string& file, int line, const std::string& reason) {
  return line > 0 ? file + ":" + std::to_string(line) + ": " + reason : file + ": " + reason;
}

// The directory part of a path, "." when it has none.
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

DataError::DataError(const std::string& f, int l, const std::string& r)
    : std::runtime_error(where(f, l, r)), file(f), line(l), reason(r) {}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DataError(path, 0, std::string("cannot open: ") + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw DataError(path, 0, "cannot read the file");
  return s.str();
}

std::vector<TsvRow> read_tsv(const std::string& path, const std::vector<std::string>& header) {
  const std::string text = read_whole_file(path);
  std::vector<TsvRow> rows;
  size_t from = 0;
  int line = 0;
  bool saw_header = false;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string s = text.substr(from, end - from);
    from = end + 1;
    ++line;
    if (!s.empty() && s.back() == '\r')
      throw DataError(path, line, "line ends in CR LF; use plain LF");
    std::vector<std::string> fields = split_tabs(s);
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
  auto put = [&text](const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + fields[i];
    text += '\n';
  };
  put(header);
  for (const auto& r : rows) put(r);
  replace_file(path, text, 0644);
}

void replace_file(const std::string& path, const std::string& bytes, unsigned mode) {
  std::string tmpl = directory_of(path) + "/.zarnip_pack.XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0)
    throw DataError(
        path, 0, std::string("cannot create a temporary file beside it: ") + std::strerror(errno));
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  const int saved = errno;
  ok = ok && fchmod(fd, static_cast<mode_t>(mode)) == 0 && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (!ok || std::rename(tmpl.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(ok ? errno : saved);
    unlink(tmpl.c_str());
    throw DataError(path, 0, "cannot write: " + why);
  }
}

}  // namespace pack
