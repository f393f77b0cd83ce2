#pragma once
// Writing the configuration record into the executable. A running program's file cannot be
// opened for writing, so it is replaced whole: a copy in the same directory gets the new bytes
// and takes the original's place by rename, and a crash at any moment leaves the old file or the
// new one, never a torn one. The copy keeps the file's identity (owner, group, mode, extended
// attributes); where it cannot, nothing is written.
#include <sys/types.h>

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

// The file the record was read from at start-up, and after each write the file that replaced
// it: the only file a write may replace. Another file put at the path since (even another copy
// of the program) is left alone.
struct LoadedFile {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  config_record record{};  // as it stands in that file
};

// Takes the identity of the open file fd whose record reads rec.
LoadedFile loaded_file(int fd, const config_record& rec);

// Replaces the file at path by a copy with the five bytes of r at its size - 44,955. Gives 0 or
// the runtime's result code of the step that failed (the original is then untouched), and why
// in `why`. Refuses (access_denied) a file with more than one link, or whose owner, group, mode,
// extended attributes or file flags the copy could not be given; refuses (file_not_found) a
// file that is not `loaded` (when known: same device, inode and size, and its record as known),
// which afterwards is the file written.
uint16_t write_config(const std::string& path, const config_record& r, LoadedFile* loaded = nullptr,
                      std::string* why = nullptr);

// Removes the copies that replacements killed part-way left beside path, once they are old
// enough that no live replacement can still own them. Start-up calls it too.
void remove_stale_copies(const std::string& path);
