// The runtime's file helpers: the descriptor that closes itself, the whole-file reads and writes,
// the replacement by rename, and the small text helpers beside them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <type_traits>

#include "runtime/file_descriptor.h"
#include "runtime/file_io.h"
#include "runtime/text_split.h"
#include "trailer_fixture.h"

namespace fs = std::filesystem;

namespace {

static_assert(!std::is_copy_constructible_v<FileDescriptor> &&
                  !std::is_copy_assignable_v<FileDescriptor>,
              "two copies would close one descriptor twice");
// A move that threw halfway could leave a descriptor with two owners or with none.
static_assert(std::is_nothrow_move_constructible_v<FileDescriptor> &&
              std::is_nothrow_move_assignable_v<FileDescriptor>);

// A directory removed with its contents when the object goes out of scope, also after a failed
// ASSERT, which just returns from the test. The name holds nothing but the process id as its
// varying part, so keep one alive at a time: a second would share the directory and lose it with
// the first.
struct TempDir {
  fs::path root = fs::temp_directory_path() / ("zarnip_files_" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(root); }
  ~TempDir() { fs::remove_all(root); }
};

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The unnamed stream is closed at the end of the statement, so the bytes are in the file before
// the caller's next line runs. Earlier contents are replaced.
void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Returns a bare descriptor: the caller has to give it an owner.
int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

}  // namespace

TEST(FileDescriptor, ClosesItselfAndMovesToOneOwner) {
  const int before = open_fd_count();
  {
    FileDescriptor a(open_null());
    ASSERT_TRUE(a);
    FileDescriptor b(std::move(a));
    EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_TRUE(b);
    FileDescriptor c(open_null());
    c = std::move(b);  // c's own descriptor is closed, b's is now c's
    // Two descriptors were opened, and c closed its own when it took over the other; a and b are
    // empty by now.
    EXPECT_EQ(open_fd_count(), before + 1);
  }
  EXPECT_EQ(open_fd_count(), before);

  FileDescriptor d(open_null());
  // After release nobody closes the number, so it is handed to e below; otherwise it would leak.
  const int raw = d.release();
  EXPECT_FALSE(d);
  EXPECT_EQ(open_fd_count(), before + 1) << "a released descriptor stays open";
  FileDescriptor e(raw);
  EXPECT_EQ(e.close(), 0);
  EXPECT_FALSE(e);
  EXPECT_EQ(e.close(), 0) << "closing an empty one does nothing";
  EXPECT_EQ(open_fd_count(), before);
}

namespace {
// Does nothing, but has to exist: an ignored signal would not interrupt a blocked write.
void on_alarm(int) {}
}  // namespace

TEST(WriteAll, GoesOnThroughShortWritesAndInterruptions) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  FileDescriptor reader(ends[0]), writer(ends[1]);
  // 4 MiB is far more than a pipe holds by default, so the write has to block again and again
  // while the other thread drains it.
  std::string sent(4 << 20, '\0');
  // i * 7 alone repeats every 256 bytes; the second term changes the pattern every 4096 bytes, so
  // blocks that are swapped or repeated show up in the comparison.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 4096);

  // An alarm every millisecond without SA_RESTART: a blocked write comes back short or with
  // EINTR, as it does when the user resizes the terminal during the write.
  struct sigaction alarm {
  }, old_alarm{};
  alarm.sa_handler = on_alarm;
  ASSERT_EQ(::sigaction(SIGALRM, &alarm, &old_alarm), 0);
  std::string got;
  // Reading needs its own thread: with both ends in one thread, the write would wait forever once
  // the pipe was full.
  std::thread drain([&] {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGALRM);
    // The timer's signal goes to a thread that does not block it, so blocking it here aims the
    // alarms at the writing thread and lets this loop treat a failed read as the end.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    char block[1000];
    for (;;) {
      const ssize_t n = ::read(reader.get(), block, sizeof block);
      if (n <= 0) return;
      got.append(block, static_cast<size_t>(n));
    }
  });
  // The first pair is the interval, the second the time to the first alarm, each 0 s and 1000
  // microseconds. A zero timer switches the alarms off.
  const itimerval every_ms{{0, 1000}, {0, 1000}}, off{};
  ::setitimer(ITIMER_REAL, &every_ms, nullptr);
  // The result is kept and checked after the join: leaving the test here would destroy a thread
  // still joinable, which ends the whole program.
  const bool ok = write_all(writer.get(), sent.data(), sent.size());
  ::setitimer(ITIMER_REAL, &off, nullptr);
  // Closing the writing end gives the reader its end of file; without it the join would never
  // return.
  writer.close();
  drain.join();
  ::sigaction(SIGALRM, &old_alarm, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(got.size(), sent.size());
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing two 4 MiB strings.
  EXPECT_TRUE(got == sent);
}

TEST(WriteAll, SaysWhyItFailedAndWritesAtAPosition) {
  TempDir t;
  const fs::path file = t.root / "f";
  spit(file, "0123456789");
  FileDescriptor ro(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  errno = 0;
  EXPECT_FALSE(write_all(ro.get(), "x", 1));
  EXPECT_EQ(errno, EBADF);

  FileDescriptor rw(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(::lseek(rw.get(), 2, SEEK_SET), 2);
  EXPECT_TRUE(write_all_at(rw.get(), "abc", 3, 5));
  EXPECT_EQ(::lseek(rw.get(), 0, SEEK_CUR), 2) << "the position stays";
  EXPECT_TRUE(write_all(rw.get(), "Z", 1));
  // "abc" went over bytes 5 to 7 without moving the position, so "Z" then landed on byte 2.
  EXPECT_EQ(slurp(file), "01Z34abc89");
}

TEST(ReadWholeFile, RegularFilesOnlyAndNeverMoreThanTheBound) {
  TempDir t;
  spit(t.root / "ten", "0123456789");
  fs::create_symlink(t.root / "ten", t.root / "link");
  // Nobody opens the other end, so an ordinary blocking open for reading would wait forever.
  ASSERT_EQ(::mkfifo((t.root / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    // The bound is inclusive: ten bytes pass with 10 and fail with 9.
    size_t bound;
    // refuse turns down a path that is itself a link, with ELOOP, and still reads a regular file.
    Links links;
    int err;  // 0: read whole
  };
  const std::string dir = t.root.string();
  for (const Case& c :
       {Case{dir + "/ten", 10, Links::follow, 0}, Case{dir + "/ten", 9, Links::follow, EFBIG},
        Case{dir + "/link", 10, Links::follow, 0}, Case{dir + "/link", 10, Links::refuse, ELOOP},
        Case{dir + "/ten", 10, Links::refuse, 0}, Case{dir + "/missing", 10, Links::follow, ENOENT},
        Case{dir, 10, Links::follow, EINVAL},
        Case{dir + "/fifo", 10, Links::follow, EINVAL},  // and does not hang
        Case{"/dev/zero", 1 << 20, Links::follow, EINVAL}}) {
    errno = 0;
    const auto bytes = read_whole_file(c.path, c.bound, c.links);
    if (c.err == 0) {
      ASSERT_TRUE(bytes) << c.path << ": " << std::strerror(errno);
      EXPECT_EQ(*bytes, "0123456789") << c.path;
    } else {
      EXPECT_FALSE(bytes) << c.path;
      EXPECT_EQ(errno, c.err) << c.path << " bound " << c.bound;
    }
  }
}

TEST(ReadWholeFile, AFileLongerThanItsSizeSaysIsStillBounded) {
  // /proc files say they are empty and hold more: the bound holds on what is read, not on the
  // size the file claims.
  const auto whole = read_whole_file("/proc/self/status", 1 << 20);
  ASSERT_TRUE(whole);
  EXPECT_NE(whole->find("Name:"), std::string::npos);
  errno = 0;
  EXPECT_FALSE(read_whole_file("/proc/self/status", 16));
  EXPECT_EQ(errno, EFBIG);
}

TEST(ReplaceFile, PutsTheNewFileInPlaceWholeAndLeavesNothingBeside) {
  TempDir t;
  const fs::path file = t.root / "data";
  spit(file, "old");
  // Opened before the replacement, so it stays on the old file after the name has passed to the
  // new one.
  FileDescriptor before(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  // The error number is the return value, with 0 for success; errno is not consulted.
  ASSERT_EQ(replace_file(file.string(), "new bytes", 0640, ".data-"), 0);
  EXPECT_EQ(slurp(file), "new bytes");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(read_open_file(before.get(), 100), "old") << "a reader of the old file keeps it";
  // A temporary file left behind would turn up here as a second entry.
  for (const auto& e : fs::directory_iterator(t.root)) EXPECT_EQ(e.path(), file);

  // A failed step leaves the old file and no new one.
  fs::create_directory(t.root / "dir");
  spit(t.root / "dir" / "x", "x");
  EXPECT_EQ(replace_file((t.root / "dir").string(), "bytes", 0644, ".data-"), EISDIR);
  EXPECT_EQ(replace_file((t.root / "none" / "f").string(), "bytes", 0644, ".data-"), ENOENT);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(t.root)) ++entries;
  EXPECT_EQ(entries, 2u) << "data and dir only";
}

TEST(ReplaceFile, TemporaryNamesAreNewPrivateFilesWithThePrefix) {
  TempDir t;
  FileDescriptor dir(::open(t.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string a, b;
  // The descriptor is returned, and the name chosen for the file comes back in the last argument.
  FileDescriptor fa(create_temporary_at(dir.get(), ".p-", a));
  FileDescriptor fb(create_temporary_at(dir.get(), ".p-", b));
  ASSERT_TRUE(fa && fb);
  EXPECT_NE(a, b);
  // Three characters of prefix and six more that make the name new.
  EXPECT_EQ(a.size(), 9u);
  EXPECT_EQ(a.rfind(".p-", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::fstat(fa.get(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TextHelpers, DirectoryOfAPathAndTheFieldsOfALine) {
  // The root keeps its slash, and a name without a slash lies in the current directory.
  for (const auto& [path, dir] : std::vector<std::pair<std::string, std::string>>{
           {"/usr/bin/zarnip", "/usr/bin"}, {"/zarnip", "/"}, {"zarnip", "."}, {"a/b", "a"}})
    EXPECT_EQ(directory_of(path), dir) << path;
  using Fields = std::vector<std::string>;
  // Empty fields are kept: n separators give n + 1 fields, so an empty line gives one empty field.
  EXPECT_EQ(split_line("a\tb\tc", '\t'), (Fields{"a", "b", "c"}));
  EXPECT_EQ(split_line("", '\t'), (Fields{""}));
  EXPECT_EQ(split_line("\ta\t", '\t'), (Fields{"", "a", ""}));
  EXPECT_EQ(split_line("1.01", '.'), (Fields{"1", "01"}));
}
