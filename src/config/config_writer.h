#pragma once
// Writing the configuration record into the executable. A running program's file cannot be
// opened for writing, so it is replaced whole: a copy in the same directory gets the new bytes
// and takes the original's place by rename, and a crash at any moment leaves the old file or the
// new one, never a torn one. The copy keeps the file's identity (owner, group, mode, extended
// attributes); where it cannot, nothing is written.
#include <cstdint>
#include <functional>
#include <string>

#include "transit/trailer_layout.h"

// The steps of the replacement, in order; a test hook is called after each one.
enum class WriteStep {
  temp_created,
  copied,
  record_written,
  identity_set,
  flushed,
  renamed,
  synced
};

// For tests: while one lives, hook is called after each step that succeeded (a crash can be
// staged there). It is removed when the guard goes, however the test ends.
class WriteStepHook {
 public:
  explicit WriteStepHook(std::function<void(WriteStep)> hook);
  ~WriteStepHook();
  WriteStepHook(const WriteStepHook&) = delete;
  WriteStepHook& operator=(const WriteStepHook&) = delete;

 private:
  std::function<void(WriteStep)> previous_;
};

// Replaces the file at path by a copy with the five bytes of r at its size - 44,955. Gives 0 or
// the runtime's result code of the step that failed (the original is then untouched). Refuses
// (5, access denied) a file with more than one link, or whose owner, group, mode or extended
// attributes the copy could not be given.
uint16_t write_config(const std::string& path, const config_record& r);

// Removes the copies that replacements killed part-way left beside path, once they are old
// enough that no live replacement can still own them. Start-up calls it too.
void remove_stale_copies(const std::string& path);
