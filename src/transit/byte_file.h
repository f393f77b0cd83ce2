#pragma once
// The executable as a plain byte file, step by step, each step giving the runtime's result code:
// 0 success, 2 file not found, 3 path not found, 5 access denied, 100 disk read error,
// 103 file not open, 156 seek error. A file that is not open fails every step with 103.
#include <cstdint>
#include <functional>
#include <string>

// The runtime's result code for a system error number; `otherwise` for the rest (100 for a
// reading step, 101 for a writing one).
uint16_t io_result_of(int err, uint16_t otherwise);

struct ByteFile {
  int fd = -1;
};

// The steps a fault can be put into.
enum class FileStep { open, size, seek, position, read, close };

// For tests of the failure paths: when set, asked before every step on an open file (and before
// every open); a nonzero result fails the step with that code. For a read, limit (the count
// asked for) may be lowered to make the read come back short.
inline std::function<uint16_t(FileStep step, int32_t& limit)> file_fault;

// Opens path for reading.
uint16_t file_open_read(ByteFile& f, const std::string& path);
// Opens path for reading and checks that both it and its directory may be written, which the
// replacement of the file by write_config needs; otherwise 5.
uint16_t file_open_update(ByteFile& f, const std::string& path);
uint16_t file_size(ByteFile& f, int32_t& size);
uint16_t file_seek(ByteFile& f, int32_t position);
uint16_t file_position(ByteFile& f, int32_t& position);
// Reads up to count bytes; got is the number read (a short read is not an error here).
uint16_t file_read(ByteFile& f, void* buffer, int32_t count, int32_t& got);
// Reads exactly count bytes; a short read is error 100.
uint16_t file_read_exact(ByteFile& f, void* buffer, int32_t count);
bool file_eof(ByteFile& f);
uint16_t file_close(ByteFile& f);
