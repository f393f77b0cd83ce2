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

#include "runtime/file_descriptor.h"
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

// The file the record was read from at start-up, held open: a write may replace only a file
// that is still this program, every byte but the record's the same as this file's (a sibling
// quiz's save, say). Another file put at the path (another program, a script) is left alone.
struct LoadedFile {
  bool known = false;
  FileDescriptor file;
  off_t size = 0;
};

// Holds on to the open file fd (a descriptor of its own) whose record start-up read.
LoadedFile loaded_file(int fd);

// Replaces the file at path by a copy with the five bytes of r at its size - 44,955. Gives 0 or
// the runtime's result code of the step that failed (the original is then untouched, but for a
// failed flush of the directory after the rename: the new file is in place and may not last),
// and why in `why`. Refuses (access_denied) a file with more than one link, or whose owner, group,
// mode, extended attributes or file flags the copy could not be given; refuses (file_not_found) a
// file that is not this program (when `loaded` is known: its size, and every byte but the
// record's, as in the loaded file).
uint16_t write_config(const std::string& path, const config_record& r,
                      const LoadedFile* loaded = nullptr, std::string* why = nullptr);

// Removes the copies that replacements killed part-way left beside path, once they are old
// enough that no live replacement can still own them. Start-up calls it too.
void remove_stale_copies(const std::string& path);
