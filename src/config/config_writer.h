#pragma once
// Writing the configuration record into the executable. A running program's file cannot be
// opened for writing, so it is replaced whole: a copy in the same directory gets the new bytes
// and takes the original's place by rename, and a crash at any moment leaves the old file or the
// new one, never a torn one.
#include <cstdint>
#include <functional>
#include <string>

#include "transit/trailer_layout.h"

// The steps of the replacement, in order; the test hook is called after each one.
enum class WriteStep { temp_created, copied, record_written, flushed, mode_set, renamed, synced };

// For tests: called after each step that succeeded (a crash can be staged there).
inline std::function<void(WriteStep)> config_write_step;

// Replaces the file at path by a copy with the five bytes of r at its size - 44,955. Gives 0 or
// the runtime's result code of the step that failed (the original is then untouched).
uint16_t write_config(const std::string& path, const config_record& r);

// Removes the copies that replacements killed part-way left beside path, if no live
// replacement holds them.
void remove_stale_copies(const std::string& path);
