// The launcher of an installed quiz: where the user's copy lives, that it trusts only a copy it
// made (the user's, private, the installed program apart from its colour byte), and that a
// renewal keeps the colour byte. The user is a parameter, so a test can play another user.
#include "user_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "runtime/file_io.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, not an error, so a missing copy shows up as a
// failed comparison.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes into an existing file in place, so its inode and permissions stay as they were. The
// stream is a temporary and closes at the end of the statement, so the bytes are on disk when the
// function returns.
void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

constexpr size_t trailer_size = 44955;

// A stand-in installed program: some program bytes, then a trailer whose colour byte is `colour`
// and whose last byte is `mark` (to tell builds apart).
std::string program_bytes(char colour, char mark) {
  // The trailer is zero except for its two marked bytes. The text in front is 14 characters long,
  // so the colour byte is at offset 14 of the whole file.
  std::string trailer(trailer_size, '\0');
  trailer[0] = colour;
  trailer.back() = mark;
  return "program bytes " + trailer;
}

// Counts from the end, so it works for any program length, but the file must hold at least
// trailer_size bytes or the subtraction wraps around.
char colour_of(const std::string& file) { return file[file.size() - trailer_size]; }

struct stat stat_of(const fs::path& p) {
  // Starts at zero, so a path that doesn't exist yields mode 0 and owner 0. The call below doesn't
  // follow a symbolic link but describes the link itself, which lets a test tell a link from a
  // regular file.
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st;
}

const uid_t me = ::geteuid();
// Any id will do as long as it differs from the one running the test, hence the second choice when
// that is 65534 already.
const uid_t someone_else = me == 65534 ? 65533 : 65534;

struct Dirs {
  fs::path root = fs::temp_directory_path() / ("zarnip_launch_" + std::to_string(::getpid()));
  fs::path installed = root / "installed";
  fs::path data = root / "data" / "zarnip";
  fs::path copy = data / "zarnip";
  fs::path record = data / "verified";
  std::string note;  // what the last launch had the player told
  Dirs() {
    fs::remove_all(root);
    fs::create_directories(root);
    ::chmod(root.c_str(), 0755);
    spit(installed, program_bytes(1, 'a'));
  }
  ~Dirs() { fs::remove_all(root); }

  // One launch as the user: the copy it would run, read through the descriptor it returns.
  std::string launch(uid_t user = me) {
    const FileDescriptor dir = launcher::open_data_directory(data.string(), user);
    launcher::PreparedCopy run =
        launcher::prepare_copy(installed.string(), dir.get(), data.string(), user);
    note = run.note;
    return read_whole_file("/proc/self/fd/" + std::to_string(run.copy.get()), 1 << 20)
        .value_or("?");
  }
};

// Waits until the files changed so far count as settled: only those are recorded.
void settle() { ::usleep(150'000); }

// The message of the LaunchError f throws, or "" when it throws none.
std::string refusal(const std::function<void()>& f) {
  // Only a LaunchError becomes text. Any other exception passes through and fails the test.
  try {
    f();
  } catch (const launcher::LaunchError& e) {
    return e.message;
  }
  return "";
}

}  // namespace

TEST(UserCopy, DirectoryFromXdgDataHomeOrHome) {
  EXPECT_EQ(launcher::copy_directory("/x/data", "/home/u"), "/x/data/zarnip");
  EXPECT_EQ(launcher::copy_directory(nullptr, "/home/u"), "/home/u/.local/share/zarnip");
  EXPECT_EQ(launcher::copy_directory("", "/home/u"), "/home/u/.local/share/zarnip");
  // Relative paths are not to be used: XDG_DATA_HOME is then ignored, HOME gives no place.
  EXPECT_EQ(launcher::copy_directory("rel/data", "/home/u"), "/home/u/.local/share/zarnip");
  EXPECT_EQ(launcher::copy_directory(nullptr, "home/u"), "");
  EXPECT_EQ(launcher::copy_directory("/x/data", "home/u"), "/x/data/zarnip");
  EXPECT_EQ(launcher::copy_directory(nullptr, nullptr), "");
  EXPECT_EQ(launcher::copy_directory(nullptr, ""), "");
}

TEST(UserCopy, AHomeOfAnotherUserIsRefused) {
  Dirs d;
  EXPECT_EQ(refusal([&] { launcher::check_home(d.root.string(), me); }), "");
  // A home that doesn't exist has no owner to compare, so it is accepted even for the other user.
  EXPECT_EQ(refusal([&] { launcher::check_home((d.root / "not yet").string(), someone_else); }),
            "");
  const std::string m = refusal([&] { launcher::check_home(d.root.string(), someone_else); });
  EXPECT_NE(m.find("HOME is " + d.root.string()), std::string::npos) << m;
  EXPECT_NE(m.find("sudo -H"), std::string::npos) << m;
}

TEST(UserCopy, TheDataDirectoryIsMadePrivateAndMustStaySo) {
  Dirs d;
  d.launch();
  EXPECT_EQ(stat_of(d.data).st_mode & 0777, 0700u);
  // The launch creates the parent too, and with the same private mode.
  EXPECT_EQ(stat_of(d.data.parent_path()).st_mode & 0777, 0700u);

  struct Case {
    const char* what;
    std::function<void()> make;
    uid_t user;
    // A part of the message that names the cause, so a refusal for some other reason doesn't
    // count.
    const char* said;
  };
  for (const Case& c : {
           Case{"writable by all", [&] { fs::permissions(d.data, fs::perms(0777)); }, me,
                "other users may write in it"},
           Case{"writable by its group", [&] { fs::permissions(d.data, fs::perms(0770)); }, me,
                "other users may write in it"},
           Case{"another user's", [] {}, someone_else, "belongs to"},
           Case{"a link to a directory",
                [&] {
                  // The real directory is moved aside with its owner and private mode intact, so
                  // the link leads to one that would pass those checks. Being a link is the only
                  // ground for refusing it.
                  fs::rename(d.data, d.root / "elsewhere");
                  fs::create_directory_symlink(d.root / "elsewhere", d.data);
                },
                me, "not a directory of its own"},
           Case{"a file",
                [&] {
                  fs::remove_all(d.data);
                  spit(d.data, "x");
                },
                me, "not a directory of its own"},
       }) {
    // Each case starts from a new private directory. If the last case left a link here, remove_all
    // deletes the link alone, so its target has to be removed separately.
    fs::remove_all(d.data);
    fs::remove_all(d.root / "elsewhere");
    fs::create_directories(d.data);
    fs::permissions(d.data, fs::perms(0700));
    // A file is waiting under the copy's name, so the launch has to refuse the directory before it
    // looks at or runs anything inside.
    spit(d.copy, "#!/bin/sh\necho planted\n");
    c.make();
    const std::string m = refusal([&] { d.launch(c.user); });
    EXPECT_NE(m.find(c.said), std::string::npos) << c.what << ": " << m;
    EXPECT_NE(m.find(d.data.string()), std::string::npos) << c.what << ": " << m;
  }
}

TEST(UserCopy, RootMakesNoDirectoryInAUsersTree) {
  Dirs d;
  // The nearest existing directory is the user's: ours when the test is not root.
  if (me == 0) {
    // When the test itself runs as root, the tree would belong to root and nothing would be
    // refused, so it is given to another user first.
    ASSERT_EQ(::chown(d.root.c_str(), someone_else, someone_else), 0);
  }
  const std::string m = refusal([&] { d.launch(0); });
  EXPECT_NE(m.find("as root"), std::string::npos) << m;
  // The parent is checked, not just the directory: even the first missing level must not have been
  // created.
  EXPECT_FALSE(fs::exists(d.data.parent_path())) << "nothing made";
}

TEST(UserCopy, FirstRunMakesTheCopyLaterRunsRunItAsItIs) {
  Dirs d;
  EXPECT_EQ(d.launch(), slurp(d.installed));
  EXPECT_EQ(slurp(d.copy), slurp(d.installed));
  EXPECT_EQ(stat_of(d.copy).st_mode & 07777, 0755u);
  EXPECT_FALSE(fs::exists(d.record)) << "a copy just made is too new to record";

  // The user stores monochrome (the quiz replaces its file); the next run runs that file.
  spit(d.root / "mono", program_bytes(0, 'a'));
  fs::permissions(d.root / "mono", fs::perms(0755));
  fs::rename(d.root / "mono", d.copy);
  const ino_t stored = stat_of(d.copy).st_ino;
  EXPECT_EQ(d.launch(), program_bytes(0, 'a'));
  EXPECT_EQ(stat_of(d.copy).st_ino, stored) << "not rewritten";
  settle();
  d.launch();
  EXPECT_EQ(slurp(d.record).rfind("zarnip launcher record 1\nprogram ", 0), 0u) << slurp(d.record);
  for (const fs::path& f : fs::directory_iterator(d.data))
    EXPECT_TRUE(f.filename() == "zarnip" || f.filename() == "verified") << f;
}

TEST(UserCopy, AnythingButTheInstalledProgramIsRenewedKeepingATrustedSetting) {
  struct Case {
    const char* what;
    std::function<void(Dirs&)> change;
    bool setting_kept;  // the monochrome of the copy survives
  };
  const std::string other = "/tmp/zarnip_launch_other_" + std::to_string(::getpid());
  for (const Case& c : {
           Case{"a rebuild under the same version",
                [](Dirs& d) {
                  spit(d.installed, "program bytez " + program_bytes(1, 'a').substr(14));
                },
                true},
           Case{"new data under the same version",
                [](Dirs& d) { spit(d.installed, program_bytes(1, 'b')); }, true},
           Case{"an older program installed",
                [](Dirs& d) { spit(d.installed, "old " + program_bytes(1, 'o')); }, true},
           Case{"a byte of the copy's program changed",
                [](Dirs& d) {
                  std::string b = slurp(d.copy);
                  b[3] = 'X';
                  spit(d.copy, b);
                },
                true},
           Case{"the copy's last byte changed",
                [](Dirs& d) {
                  std::string b = slurp(d.copy);
                  b.back() = 'X';
                  spit(d.copy, b);
                },
                true},
           Case{"the copy cut short", [](Dirs& d) { spit(d.copy, slurp(d.copy).substr(0, 100)); },
                false},
           Case{"the copy emptied", [](Dirs& d) { spit(d.copy, ""); }, false},
           Case{"the copy gone", [](Dirs& d) { fs::remove(d.copy); }, false},
           Case{"a script in its place", [](Dirs& d) { spit(d.copy, "#!/bin/sh\necho planted\n"); },
                false},
           Case{"the copy cut by its last byte",
                [](Dirs& d) {
                  const std::string b = slurp(d.copy);
                  spit(d.copy, b.substr(0, b.size() - 1));
                },
                false},
           // Not to be run, but its colour byte is read, one byte and never through a link.
           Case{"writable by its group", [](Dirs& d) { fs::permissions(d.copy, fs::perms(0775)); },
                true},
           Case{"not executable", [](Dirs& d) { fs::permissions(d.copy, fs::perms(0644)); }, true},
           Case{"readable by nobody", [](Dirs& d) { fs::permissions(d.copy, fs::perms(0)); }, true},
           Case{"a second name elsewhere",
                [](Dirs& d) { fs::create_hard_link(d.copy, d.root / "second"); }, true},
           Case{"a link to a file like it",
                [&other](Dirs& d) {
                  fs::copy_file(d.copy, other, fs::copy_options::overwrite_existing);
                  fs::remove(d.copy);
                  fs::create_symlink(other, d.copy);
                },
                false},
           Case{"a FIFO",
                [](Dirs& d) {
                  fs::remove(d.copy);
                  ASSERT_EQ(::mkfifo(d.copy.c_str(), 0700), 0);
                },
                false},
           // Never read whole; the byte where its setting would be is a hole, so 0.
           Case{"larger than any program",
                [](Dirs& d) {
                  ASSERT_EQ(::truncate(d.copy.c_str(), launcher::program_bound + 1), 0);
                },
                true},
       }) {
    Dirs d;
    d.launch();
    // Monochrome stored, as the quiz stores it.
    std::string mono = slurp(d.copy);
    mono[mono.size() - trailer_size] = 0;
    spit(d.copy, mono);
    c.change(d);
    const std::string ran = d.launch();
    std::string want = slurp(d.installed);
    if (c.setting_kept) want[want.size() - trailer_size] = 0;
    EXPECT_TRUE(ran == want) << c.what;
    EXPECT_TRUE(slurp(d.copy) == want) << c.what;
    const struct stat st = stat_of(d.copy);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_mode & 07777) == 0755) << c.what;
    EXPECT_EQ(colour_of(slurp(d.installed)), 1) << "the installed program untouched";
    fs::remove(other);
  }
  if (me == 0) {  // a copy another user owns: only root can make one
    Dirs d;
    d.launch();
    std::string mono = slurp(d.copy);
    mono[mono.size() - trailer_size] = 0;
    spit(d.copy, mono);
    ASSERT_EQ(::chown(d.copy.c_str(), someone_else, someone_else), 0);
    d.launch();
    EXPECT_EQ(stat_of(d.copy).st_uid, me) << "another user's copy is replaced";
    EXPECT_EQ(colour_of(slurp(d.copy)), 0) << "its setting kept";
  }
}

TEST(UserCopy, TheTemporaryFilesOfKilledRunsGo) {
  Dirs d;
  d.launch();
  spit(d.data / ".zarnip-Ab3dE9", "half a copy");
  // Only the link may be removed. The checks below use symlink_status, which looks at the link
  // itself; a plain exists would follow it to its target.
  fs::create_symlink("/etc/passwd", d.data / ".zarnip-link00");
  // Begins with ".zarnip" too, but not with ".zarnip-", so the clean-up has to match the hyphen as
  // well.
  spit(d.data / ".zarnip.config-Ab3dE9", "the quiz's own");
  spit(d.data / "notes", "the user's");
  d.launch();
  EXPECT_FALSE(fs::exists(fs::symlink_status(d.data / ".zarnip-Ab3dE9")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(d.data / ".zarnip-link00")));
  EXPECT_TRUE(fs::exists(d.data / ".zarnip.config-Ab3dE9")) << "the quiz removes its own";
  EXPECT_TRUE(fs::exists(d.data / "notes"));
}

TEST(UserCopy, ParallelFirstRunsMakeOneCopy) {
  Dirs d;
  std::vector<pid_t> runs;
  for (int i = 0; i < 8; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      try {
        ::_exit(d.launch() == slurp(d.installed) ? 0 : 1);
      } catch (...) {
        ::_exit(2);
      }
    }
    runs.push_back(child);
  }
  for (const pid_t child : runs) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(slurp(d.copy), slurp(d.installed));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(d.data)) ++entries;
  EXPECT_EQ(entries, 1u) << "zarnip alone";
}

TEST(UserCopy, FaultsAreWordedWithThePathAndTheReason) {
  Dirs d;
  // A regular file stands where a parent directory is needed, so the directory can't be made, and
  // the message has to name that path.
  spit(d.root / "file", "x");
  std::string m =
      refusal([&] { launcher::open_data_directory((d.root / "file" / "zarnip").string(), me); });
  EXPECT_NE(m.find((d.root / "file").string()), std::string::npos) << m;
  fs::remove(d.installed);
  m = refusal([&] { d.launch(); });
  EXPECT_NE(m.find("No such file"), std::string::npos) << m;
  EXPECT_FALSE(fs::exists(d.copy));
  // Nine bytes can't hold a trailer. The launch has to notice this before it makes a copy, as the
  // last check shows.
  spit(d.installed, "too short");
  m = refusal([&] { d.launch(); });
  EXPECT_NE(m.find("too short"), std::string::npos) << m;
  EXPECT_FALSE(fs::exists(d.copy));
}

namespace {

// Bytes this process has read through read(2) and its kin so far.
long long bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// A launch that has recorded both files as verified.
void launch_recorded(Dirs& d) {
  d.launch();
  settle();
  d.launch();
  ASSERT_TRUE(fs::exists(d.record));
}

}  // namespace

TEST(UserCopy, TheComparisonIsSkippedOnlyWhileBothFilesAreAsRecorded) {
  Dirs d;
  launch_recorded(d);
  // A launch here reads the copy it gets once more, to give it back: a comparison reads the
  // installed program and the copy on top of that.
  const auto size = static_cast<long long>(fs::file_size(d.installed));
  std::string want = slurp(d.installed);
  long long before = bytes_read();
  EXPECT_EQ(d.launch(), want);
  EXPECT_LT(bytes_read() - before, 2 * size) << "neither file read by the launch";

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  for (const Case& c : {
           Case{"the copy changed with its modification time put back",
                [&] {
                  const struct stat st = stat_of(d.copy);
                  std::string b = slurp(d.copy);
                  b[3] = 'X';
                  spit(d.copy, b);
                  const timespec times[2] = {st.st_atim, st.st_mtim};
                  ASSERT_EQ(::utimensat(AT_FDCWD, d.copy.c_str(), times, 0), 0);
                }},
           Case{"the record damaged",
                [&] {
                  std::string r = slurp(d.record);
                  r[r.size() / 2] ^= 1;
                  spit(d.record, r);
                }},
           Case{"the record a link to a record that fits",
                [&] {
                  fs::rename(d.record, d.root / "record");
                  fs::create_symlink(d.root / "record", d.record);
                }},
           Case{"the installed program renewed", [&] { spit(d.installed, program_bytes(1, 'n')); }},
       }) {
    c.change();
    want = slurp(d.installed);
    before = bytes_read();
    EXPECT_EQ(d.launch(), want) << c.what << ": repaired";
    EXPECT_GE(bytes_read() - before, 3 * size) << c.what << ": compared";
    EXPECT_EQ(slurp(d.copy), want) << c.what;
    fs::remove(d.root / "record");
    fs::remove(d.record);
    launch_recorded(d);
  }
}

TEST(UserCopy, TheCopyLastVerifiedPlaysWhenTheInstalledProgramCannotBeReadOrTheCopyRenewed) {
  Dirs d;
  // Without a record of the copy there is nothing it can be trusted as.
  d.launch();
  fs::rename(d.installed, d.root / "away");
  EXPECT_NE(refusal([&] { d.launch(); }).find("cannot read the installed quiz"), std::string::npos);
  fs::rename(d.root / "away", d.installed);

  launch_recorded(d);
  const std::string verified = slurp(d.copy);
  fs::remove(d.installed);
  EXPECT_EQ(d.launch(), verified);
  EXPECT_NE(d.note.find("cannot read the installed quiz " + d.installed.string()),
            std::string::npos)
      << d.note;
  EXPECT_NE(d.note.find("playing your copy " + d.copy.string()), std::string::npos) << d.note;
  // A copy changed since it was verified is not played.
  std::string b = verified;
  b[3] = 'X';
  spit(d.copy, b);
  EXPECT_NE(refusal([&] { d.launch(); }).find("No such file"), std::string::npos);

  // A renewal that cannot be written (a full disk, here a file size limit) plays the copy too.
  spit(d.installed, program_bytes(1, 'a'));
  fs::remove(d.copy);
  launch_recorded(d);
  spit(d.installed, program_bytes(1, 'n'));
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool played = d.launch() == verified && d.note.find("cannot write") != std::string::npos;
    ::_exit(played ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(UserCopy, ADirectoryAtTheCopysNameIsSaidSo) {
  Dirs d;
  fs::create_directories(d.copy / "inside");
  const std::string m = refusal([&] { d.launch(); });
  EXPECT_NE(m.find(d.copy.string() + " is a directory"), std::string::npos) << m;
  EXPECT_TRUE(fs::exists(d.copy / "inside")) << "left as it was";
}

TEST(UserCopy, MessagesShowControlBytesEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/ann", "/home/ann"},
      {"/home/\x1b[2J\x07", "/home/\\x1b[2J\\x07"},
      {"tab\there\x7f", "tab\\x09here\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 stays
      {"csi \xc2\x9b"
       "2J",
       "csi \\xc2\\x9b2J"},  // C1 in UTF-8
      {"8-bit \x9b"
       "2J",
       "8-bit \\x9b2J"},  // C1 as one byte
      {"cut \xe2\x82", "cut \\xe2\\x82"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
  };
  for (const auto& [raw, want] : cases) EXPECT_EQ(launcher::shown(raw), want);
}

TEST(UserCopy, ACopyCutOrGrownSinceItWasVerifiedKeepsNoSetting) {
  // The byte before the trailer is 0: read where a cut copy's setting would be, it says
  // monochrome.
  Dirs d;
  std::string installed = program_bytes(1, 'a');
  installed[installed.size() - trailer_size - 1] = 0;
  spit(d.installed, installed);
  for (const bool recorded : {true, false}) {
    fs::remove(d.copy);
    fs::remove(d.record);
    launch_recorded(d);
    if (!recorded) fs::remove(d.record);
    std::string cut = slurp(d.copy);
    cut[cut.size() - trailer_size] = 0;  // monochrome stored
    cut.pop_back();
    spit(d.copy, cut);
    d.launch();
    // Without a record the copy may be of any version, so its byte is taken as it reads.
    EXPECT_EQ(colour_of(slurp(d.copy)), recorded ? 1 : 0) << recorded;
  }
}
