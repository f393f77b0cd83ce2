#pragma once
// The launcher's work: an installed copy of the quiz cannot rewrite itself (its directory belongs
// to the system), so each user plays a copy of their own, kept in the XDG data directory. The
// launcher runs only a copy it made: the directory and the copy must be the user's and writable
// by nobody else, are opened without following links, and the copy must be the installed program
// byte for byte apart from its colour setting; anything else at the copy's name is replaced by a
// fresh copy that keeps the setting. What it found equal it records, so that a start compares
// only when something changed.
#include <sys/types.h>

#include <string>

#include "runtime/file_descriptor.h"

namespace launcher {

// What went wrong, already worded for the user.
struct LaunchError {
  std::string message;
};

// The most the launcher reads of a program file.
constexpr size_t program_bound = 64 << 20;
// The most it reads of its record.
constexpr size_t record_bound = 4096;

// The directory of the user's copy: $XDG_DATA_HOME/zarnip when XDG_DATA_HOME is an absolute
// path (a relative one is ignored, as the XDG rules say), else $HOME/.local/share/zarnip. Empty
// when HOME does not say where (unset, empty or relative).
std::string copy_directory(const char* xdg_data_home, const char* home);

// Refuses (LaunchError) a HOME that exists and belongs to someone other than user: run as root
// with a user's HOME (sudo without -H), whatever it made there would lock the user out.
void check_home(const std::string& home, uid_t user);

// Makes dir and its missing parents (new ones private), then opens it without following a
// link and checks that it is a directory of user's that nobody else may write. Throws
// LaunchError.
FileDescriptor open_data_directory(const std::string& dir, uid_t user);

// The copy to run, and what the player should hear before it starts (empty: nothing).
struct PreparedCopy {
  FileDescriptor copy;
  std::string note;
};

// In the open data directory dir_fd (at path dir): removes the temporary files of runs that were
// killed, then makes or renews the copy `zarnip` from the installed program when it is missing,
// not a plain file of user's that only user may write, or differs from the installed program
// apart from its colour byte. A renewal keeps the colour byte of the copy it replaces when one
// byte of it can be read (never through a link) and is a Boolean, unless the copy was cut or
// grown since it was last verified (its size neither that nor the installed program's). The
// comparison is skipped while both files are as the record `verified` says they were when they last
// compared equal (device, inode, size, modification and change times): a record that does not
// match, is damaged or is not the launcher's only means comparing again. When the installed program
// cannot be read or the renewal cannot be written, the copy last verified plays, unchanged
// since, with the reason in the note. Returns the copy, opened for running. Throws LaunchError.
PreparedCopy prepare_copy(const std::string& installed, int dir_fd, const std::string& dir,
                          uid_t user);

// text with its control bytes (C0, DEL, C1, and bytes that are no UTF-8) shown as \xNN, so that a
// message quoting a path cannot drive the terminal.
std::string shown(const std::string& text);

}  // namespace launcher
