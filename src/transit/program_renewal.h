#pragma once
// Renewing a program file while keeping the user's setting: the launcher renews each user's
// copy from the installed program, the browser its stored file from the one the site ships. The
// setting is the colour byte of the configuration record; every other byte, the record's four
// unused ones included, comes from the new file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "transit/trailer_layout.h"

// Where a program file of size bytes keeps its colour byte; nothing when it is too short to
// hold a trailer.
inline std::optional<size_t> setting_position(size_t size) {
  if (size < static_cast<size_t>(trailer::trailer_size)) return std::nullopt;
  return size - trailer::config_offset;
}

// The colour byte a program file stores, or nothing when it has no trailer or the byte is no
// Boolean (a damaged file, whose setting is not to be kept).
inline std::optional<uint8_t> stored_setting(std::string_view file) {
  const auto at = setting_position(file.size());
  if (!at) return std::nullopt;
  const auto b = static_cast<uint8_t>(file[*at]);
  if (b > 1) return std::nullopt;
  return b;
}

// The new program file: fresh with setting in place, where there is one to keep.
inline std::string with_setting(std::string fresh, std::optional<uint8_t> setting) {
  const auto at = setting_position(fresh.size());
  if (setting && at) fresh[*at] = static_cast<char>(*setting);
  return fresh;
}

// The new program file: fresh with the setting kept holds, where it holds one.
inline std::string renew_program_file(std::string fresh, std::string_view kept) {
  return with_setting(std::move(fresh), stored_setting(kept));
}

// True when file is fresh apart from its setting: nothing else to renew.
inline bool same_program(std::string_view file, std::string_view fresh) {
  const auto at = setting_position(fresh.size());
  if (!at || file.size() != fresh.size()) return false;
  return file.substr(0, *at) == fresh.substr(0, *at) &&
         file.substr(*at + 1) == fresh.substr(*at + 1);
}
