#pragma once
// The executable as a plain byte file, step by step, each step giving the runtime's result code
// (result_code in runtime/stop.h). A file that is not open fails every step with file_not_open.
#include <cstdint>
#include <functional>
#include <string>

// The runtime's result code for a system error number; `otherwise` for the rest (disk_read_error
// for a reading step, disk_write_error for a writing one).
uint16_t io_result_of(int err, uint16_t otherwise);

// One handle on a file. It closes itself when it goes, so a handle whose owner is done, or
// whose owner is left by a stop, is never left open; file_close is the step whose result code
// the program can check. It can be moved to another owner, never copied.
struct ByteFile {
  int fd = -1;            // -1: not open
  bool borrowed = false;  // fd belongs to the shared handle it was taken from (file_open_read)

  ByteFile() = default;
  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile();
};

// The steps a fault can be put into.
enum class FileStep { open, size, seek, position, read, close };

// For tests of the failure paths: while one is alive, its hook is asked before every step on
// an open file (and before every open); a nonzero result fails the step with that code. For a
// read, limit (the count asked for) may be lowered to make the read come back short. The fault
// goes with the guard's scope, however that scope is left; a guard made inside another's scope
// stands in for it until it goes. A handle closing itself is not a step and is not asked.
class FileFault {
 public:
  using Hook = std::function<uint16_t(FileStep step, int32_t& limit)>;
  explicit FileFault(Hook hook);
  ~FileFault();
  FileFault(const FileFault&) = delete;
  FileFault& operator=(const FileFault&) = delete;

 private:
  Hook outer_;
};

// Opens path for reading. While `shared` is open on that file (start-up's one handle on the
// executable), the open takes its descriptor instead of opening again: a step all the same, but
// no system call; closing f then lets go of the descriptor and `shared` keeps it.
uint16_t file_open_read(ByteFile& f, const std::string& path, const ByteFile* shared = nullptr);
// Opens path for reading as file_open_read does and checks that both it and its directory may
// be written, which the replacement of the file by write_config needs; otherwise access_denied.
uint16_t file_open_update(ByteFile& f, const std::string& path, const ByteFile* shared = nullptr);
// Shared is done with: heir, when it holds shared's descriptor, keeps it as its own; otherwise
// shared closes (not a step).
void file_hand_over(ByteFile& shared, ByteFile& heir);
uint16_t file_size(ByteFile& f, int32_t& size);
uint16_t file_seek(ByteFile& f, int32_t position);
uint16_t file_position(ByteFile& f, int32_t& position);
// Reads up to count bytes; got is the number read (a short read is not an error here).
uint16_t file_read(ByteFile& f, void* buffer, int32_t count, int32_t& got);
// Reads exactly count bytes; a short read is a disk_read_error.
uint16_t file_read_exact(ByteFile& f, void* buffer, int32_t count);
uint16_t file_close(ByteFile& f);
