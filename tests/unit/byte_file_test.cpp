#include "transit/byte_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "runtime/stop.h"
#include "trailer_fixture.h"

namespace {

static_assert(!std::is_copy_constructible_v<ByteFile> && !std::is_copy_assignable_v<ByteFile>,
              "two copies would close one descriptor twice");
static_assert(std::is_nothrow_move_constructible_v<ByteFile> &&
              std::is_nothrow_move_assignable_v<ByteFile>);

// The running test program is an ELF file that is present on Linux without set-up; its first byte
// is 0x7f, the value the reads below expect.
const std::string self = "/proc/self/exe";

// The first byte of f's file, read from the start.
int first_byte(ByteFile& f) {
  uint8_t b = 0;
  if (file_seek(f, 0) != 0 || file_read_exact(f, &b, 1) != 0) return -1;
  return b;
}

TEST(ByteFile, ClosesItselfWhenItGoes) {
  const int before = open_fd_count();
  {
    ByteFile f;
    ASSERT_EQ(file_open_read(f, self), 0);
    EXPECT_EQ(open_fd_count(), before + 1);
  }
  EXPECT_EQ(open_fd_count(), before);
}

TEST(ByteFile, AClosedHandleIsNotOpenAndDoesNotCloseAgain) {
  const int before = open_fd_count();
  ByteFile other;
  {
    ByteFile f;
    ASSERT_EQ(file_open_read(f, self), 0);
    EXPECT_EQ(file_close(f), 0);
    EXPECT_EQ(file_close(f), result_code::file_not_open);
    int32_t size = 0;
    EXPECT_EQ(file_size(f, size), result_code::file_not_open);
    // The system hands the freed descriptor to the next open; f must not take it with it.
    ASSERT_EQ(file_open_read(other, self), 0);
  }
  // By now f has been destroyed. Had it closed its old descriptor number again, this read would
  // fail, since other was probably given that same number.
  EXPECT_EQ(first_byte(other), 0x7f);
  EXPECT_EQ(open_fd_count(), before + 1);
}

TEST(ByteFile, MovesToOneNewOwner) {
  const int before = open_fd_count();
  {
    ByteFile f;
    ASSERT_EQ(file_open_read(f, self), 0);
    ByteFile g(std::move(f));
    EXPECT_LT(f.fd, 0);
    EXPECT_EQ(first_byte(g), 0x7f);
    // The moved-from handle holds no file, so the seek fails and first_byte gives -1.
    EXPECT_EQ(first_byte(f), -1);

    ByteFile h;
    ASSERT_EQ(file_open_read(h, self), 0);
    EXPECT_EQ(open_fd_count(), before + 2);
    h = std::move(g);  // h's own file is closed, g's is h's now
    EXPECT_EQ(open_fd_count(), before + 1);
    EXPECT_LT(g.fd, 0);
    EXPECT_EQ(first_byte(h), 0x7f);
  }
  EXPECT_EQ(open_fd_count(), before);
}

TEST(ByteFile, ReopeningAHandleClosesWhatItHeld) {
  const int before = open_fd_count();
  ByteFile f;
  ASSERT_EQ(file_open_read(f, self), 0);
  ASSERT_EQ(file_open_read(f, self), 0);
  // Two opens but one more descriptor: the second open let go of the first file.
  EXPECT_EQ(open_fd_count(), before + 1);
}

// A fault that fails every open as a missing file and counts them.
struct CountingFault {
  int asked = 0;
  FileFault::Hook hook() {
    return [this](FileStep step, int32_t&) -> uint16_t {
      // ++asked comes after the && so that other steps are not counted; its value is at least 1,
      // so it never turns the condition false.
      return step == FileStep::open && ++asked ? result_code::file_not_found : 0;
    };
  }
};

// The replacement is made beside the file itself: a link in a folder nobody may write still
// opens for update when the file it names lies in one that may be written.
TEST(ByteFile, OpensForUpdateWhereTheFileIsNotWhereItsLinkIs) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("zarnip-link-" + std::to_string(::getpid()));
  fs::create_directories(root / "real");
  fs::create_directories(root / "links");
  fs::copy_file(self, root / "real" / "zarnip");
  fs::create_symlink(root / "real" / "zarnip", root / "links" / "zarnip");
  ::chmod((root / "links").c_str(), 0555);
  ByteFile f;
  EXPECT_EQ(file_open_update(f, (root / "links" / "zarnip").string()), 0);
  file_close(f);
  ByteFile g;  // the folder of the file itself read-only: refused
  ::chmod((root / "real").c_str(), 0555);
  EXPECT_NE(file_open_update(g, (root / "links" / "zarnip").string()), 0);
  ::chmod((root / "real").c_str(), 0755);
  ::chmod((root / "links").c_str(), 0755);
  fs::remove_all(root);
}

TEST(FileFault, HoldsForItsScopeOnly) {
  ByteFile f;
  CountingFault counting;
  {
    FileFault fault(counting.hook());
    EXPECT_EQ(file_open_read(f, self), result_code::file_not_found);
  }
  EXPECT_EQ(file_open_read(f, self), 0);
  EXPECT_EQ(counting.asked, 1);
}

TEST(FileFault, GoesWithItsScopeWhenAnExceptionLeavesIt) {
  CountingFault counting;
  try {
    FileFault fault(counting.hook());
    throw std::runtime_error("a failing check");
  } catch (const std::runtime_error&) {
  }
  ByteFile f;
  EXPECT_EQ(file_open_read(f, self), 0);
  EXPECT_EQ(counting.asked, 0);
}

TEST(FileFault, AnInnerFaultStandsInForTheOuterUntilItGoes) {
  ByteFile f;
  CountingFault outer_count, inner_count;
  FileFault outer(outer_count.hook());
  {
    FileFault inner(inner_count.hook());
    EXPECT_EQ(file_open_read(f, self), result_code::file_not_found);
  }
  EXPECT_EQ(file_open_read(f, self), result_code::file_not_found);
  EXPECT_EQ(inner_count.asked, 1);
  EXPECT_EQ(outer_count.asked, 1);
}

TEST(FileFault, IsNotAskedWhenAHandleClosesItself) {
  int closes = 0;
  FileFault fault([&](FileStep step, int32_t&) -> uint16_t {
    if (step == FileStep::close) ++closes;
    return 0;
  });
  {
    ByteFile f;
    ASSERT_EQ(file_open_read(f, self), 0);
  }
  EXPECT_EQ(closes, 0);
  ByteFile g;
  // An explicit file_close does ask the hook, unlike the destructor above.
  ASSERT_EQ(file_open_read(g, self), 0);
  EXPECT_EQ(file_close(g), 0);
  EXPECT_EQ(closes, 1);
}

}  // namespace
