#pragma once
// The launcher's work: an installed copy of the quiz cannot rewrite itself (its directory belongs
// to the system), so each user plays a copy of their own, kept in the XDG data directory, made on
// first run and replaced when a newer version is installed, keeping the user's colour setting.
#include <optional>
#include <string>

namespace launcher {

// What went wrong, already worded for the user.
struct LaunchError {
  std::string message;
};

// The directory of the user's copy: $XDG_DATA_HOME/zarnip when XDG_DATA_HOME is an absolute
// path, else $HOME/.local/share/zarnip. Empty when neither says where (no HOME).
std::string copy_directory(const char* xdg_data_home, const char* home);

// True when version a is newer than version b; each is numbers joined by dots, compared number by
// number ("1.10" is newer than "1.9"). A version that does not read as numbers is never newer,
// and every version is newer than one that does not read.
bool is_newer(const std::string& a, const std::string& b);

// The colour byte of an executable's trailer (the first byte of its last 44,955), or nothing
// when the file cannot be read or is too short to hold a trailer.
std::optional<unsigned char> stored_colour(const std::string& path);

// Makes `dir` and any missing parents (new ones private to the user). Throws LaunchError.
void make_directories(const std::string& dir);

// Makes or renews the user's copy in `dir` from the installed program when it is missing,
// unreadable, or older than `version`; keeps the colour byte of the copy it replaces. Every file
// is replaced whole through a rename, so an interrupted run leaves the old copy or the new one.
// Returns the path of the copy to run. Throws LaunchError.
std::string prepare_copy(const std::string& installed, const std::string& dir,
                         const std::string& version);

}  // namespace launcher
