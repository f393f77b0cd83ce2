/*
 * Checks how the colour setting is read from the trailer of the quiz's own executable and written
 * back by replacing that file. The ConfigTest cases go through the program: start_on reads the
 * record as start-up does, then configure answers the configuration screen on a virtual platform,
 * in that order, because the write compares the file with the one read at start-up. The
 * ConfigWriter cases call write_config and remove_stale_copies directly, some in a forked child
 * that is killed or runs as another user. Results are judged from outside, by the file's bytes,
 * inode, mode and attributes and by the names left in its directory.
 */
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <utility>

#include "config/config_writer.h"
#include "program_ending.h"
#include "quiz/colour_setting.h"
#include "quiz/program.h"
#include "runtime/stop.h"
#include "screen_text.h"
#include "screens/title_card.h"
#include "trailer_fixture.h"
#include "virtual_platform.h"

namespace {

// Hidden names are listed too, so a leftover ".zarnip.config-" copy counts. A directory that
// cannot be opened gives an empty list.
std::vector<std::string> directory_names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

// Tells a replacement from a write in place: a new file renamed over the path has another inode, a
// file written in place keeps its own. A failed stat leaves the zeroed struct, so the result is 0.
ino_t inode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

// The mask drops the file type and keeps the set-id and sticky bits along with the permissions.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Every extended attribute of the file, name to value.
std::map<std::string, std::string> attributes_of(const std::string& path) {
  std::map<std::string, std::string> out;
  char names[4096];
  // The names arrive as one buffer of strings, each ended by a zero byte, hence the step of strlen
  // + 1. A failure gives -1, the loop does not run and the map stays empty.
  const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[1024];
    const ssize_t size = ::lgetxattr(path.c_str(), names + at, value, sizeof value);
    // A value that cannot be read, or is larger than the buffer, gives size -1 and is kept as an
    // empty string, so its name still counts.
    out[names + at] = std::string(value, static_cast<size_t>(std::max<ssize_t>(size, 0)));
  }
  return out;
}

// A POSIX access ACL as the kernel stores it: user::rwx, user:uid:r-x, group::rwx, mask::rwx,
// other::r-x (so the mode's permission bits are 775).
std::string access_acl(uint32_t uid) {
  std::string acl;
  // Numbers go in with the machine's own byte order, which is the stored order on a little-endian
  // machine.
  auto put32 = [&acl](uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
  // An entry takes 8 bytes: tag 2, permissions 2, id 4. With the 4-byte version in front, the five
  // entries below make 44 bytes.
  auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
    acl.append(reinterpret_cast<const char*>(&tag), 2);
    acl.append(reinterpret_cast<const char*>(&perm), 2);
    put32(id);
  };
  put32(2);  // the format's version
  // Only the named-user entry has a real id; the others carry all ones, the value for "no id".
  entry(0x01, 7, ~0u);
  entry(0x02, 5, uid);
  entry(0x04, 7, ~0u);
  entry(0x10, 7, ~0u);
  entry(0x20, 5, ~0u);
  return acl;
}

// A file capability (version 2, effective): CAP_NET_BIND_SERVICE.
std::string net_bind_capability() {
  // The first word holds the version and the effective flag, then come two pairs of permitted and
  // inheritable masks. The capability is number 10, so its bit is 1 << 10 in the first permitted
  // mask.
  const uint32_t data[5] = {0x02000001, 1u << 10, 0, 0, 0};
  return std::string(reinterpret_cast<const char*>(data), sizeof data);
}

bool set_attribute(const std::string& path, const char* name, const std::string& value) {
  // Flags of 0 create the attribute or replace it. False means that the file system or the
  // caller's rights refused it, which some tests take as a reason to skip.
  return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Runs f in a child process with only the given user and group ids; gives what f returned, or
// -1 when the child could not become that user.
int as_user(uid_t uid, gid_t gid, const std::function<int()>& f) {
  // The ids are given up in a child because a process that has dropped root cannot take it back;
  // the test process stays as it was.
  const pid_t child = ::fork();
  if (child == 0) {
    // The order matters: groups first, user last, since without root's user id the process may no
    // longer change its groups. `_exit` ends the child without running the destructors and exit
    // handlers it copied from the test process.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      ::_exit(255);
    ::_exit(f());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // An exit status carries only the low 8 bits, so f must return 0 to 254; 255 is kept for the
  // failed change of user.
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// The fixture for tests that go through the program. The file is built from `contents`, so a test
// that needs another stored setting changes `contents` before it makes its FixtureExecutable.
struct ConfigTest : ::testing::Test {
  VirtualPlatform vp;
  Program p;
  TrailerContents contents;

  void SetUp() override {
    p.console.platform = &vp;
    // The first value is the colour setting, here on; the other four differ among themselves so
    // that a write that disturbs them is noticed.
    contents.config = {1, 1, 0, 1, 0};
  }

  // Reads the record as start-up does.
  void start_on(const FixtureExecutable& f) {
    // The path must be set first: it names the file that subway_car_color reads.
    p.transit.exe_name = f.path();
    p.palette.color = subway_car_color(p);
  }
  // The same with a new program and no keys waiting.
  void start_afresh_on(const FixtureExecutable& f) {
    Program fresh;
    // p gets the state of a new Program, so no palette, record or fault text of an earlier case is
    // carried over. The platform pointer goes with the old state and has to be set again.
    std::swap(p, fresh);
    p.console.platform = &vp;
    vp.keys.clear();
    start_on(f);
  }
  // A quiz screen: text everywhere, the question area white on blue.
  void draw_quiz_screen() {
    Console& c = p.console;
    // The letter depends on row + column, so shifted text would show: column 1 of row 20 gives 21,
    // a 'v'. Rows 1 to 17 get 0x2E and rows 18 to 25 the question area's 0x1F.
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        cell(c.total_SCREEN, column, row) = {static_cast<uint8_t>('a' + (row + column) % 26),
                                             static_cast<uint8_t>(row < 18 ? 0x2E : 0x1F)};
  }
  // Runs the configuration screen with the given key codes; gives how it ended and the
  // screen as it stood while it waited for the answer.
  std::pair<std::string, total_screen_t> configure(std::vector<uint8_t> key_codes) {
    total_screen_t asked{};
    // The hook runs when the program wants a key and the queue is empty, which is after any keys
    // typed ahead are gone. What is shown at that moment is the question as the player sees it.
    vp.on_no_key = [&](VirtualPlatform& self) {
      asked = self.shown;
      for (uint8_t k : key_codes) self.type_code(k);
      // The answer is given once; a later read on an empty queue throws instead of getting the
      // same keys again.
      key_codes.clear();
    };
    const std::string how = ending([this] { update_configuration(p); });
    // The hook holds references to this function's locals, so it must not outlive the call.
    vp.on_no_key = nullptr;
    return {how, asked};
  }
  static std::string text_at(const total_screen_t& s, int column, int row, size_t length) {
    // The last column is inclusive: 24 characters from column 30 are columns 30 to 53. Note that
    // screen_text takes the row first.
    return screen_text(s, row, column, column + static_cast<int>(length) - 1);
  }
};

TEST_F(ConfigTest, TheAnswerChoosesColourOnlyForYAndIsWrittenOnEveryVisit) {
  struct Case {
    const char* what;
    std::vector<uint8_t> keys;
    bool colour;
  };
  // An extended key comes as two codes, 0 and then its own. In the last case the second code
  // equals 'Y', which must be swallowed with the 0 and not taken as the answer.
  const Case cases[] = {
      {"Y", {'Y'}, true},
      {"y", {'y'}, true},
      {"n", {'n'}, false},
      {"N", {'N'}, false},
      {"Enter", {13}, false},
      {"blank", {' '}, false},
      {"Escape", {27}, false},
      {"extended key (F1)", {0, 59}, false},
      {"extended key with the code of Y", {0, 'Y'}, false},
  };
  // With both stored values each answer is tried once as a change and once as the setting already
  // in the file; the inode check below asks for a new file in both.
  for (bool stored : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", stored " << stored);
      // Set before the next line, which builds the file from it.
      contents.config.color = stored;
      FixtureExecutable f(contents);
      start_afresh_on(f);
      const ino_t before = inode_of(f.path());
      const auto [how, asked] = configure(c.keys);
      EXPECT_EQ(how, "returned");
      EXPECT_TRUE(vp.keys.empty()) << "an extended key's second code is read too";
      EXPECT_EQ(p.palette.color, c.colour);
      // Only the first value follows the answer; 1, 0, 1, 0 must come through unchanged, in memory
      // and in the file.
      EXPECT_EQ(p.config_rec, (config_record{c.colour, 1, 0, 1, 0}));
      EXPECT_EQ(f.stored_config(), (config_record{c.colour, 1, 0, 1, 0}));
      EXPECT_NE(inode_of(f.path()), before) << "the record is written, the same setting too";
      EXPECT_EQ(text_at(asked, 30, 12, 24), "KELVO Easy Configuration");
      EXPECT_EQ(text_at(asked, 30, 14, 10), "Color? Y/N");
      // The question is drawn in the colours of the setting read at start-up: attribute 14 for
      // colour, 15 for monochrome.
      EXPECT_EQ(cell(asked, 30, 12).attrib, stored ? 14 : 15) << "in Yelloww on black";
      // The top left corner is blank, so nothing of an earlier screen shows beside the question.
      EXPECT_EQ(text_at(asked, 1, 1, 29), std::string(29, ' '));
    }
  }
}

// Any byte but 0 is colour; the answer Y is written as 1.
TEST_F(ConfigTest, AnyTrueByteIsTheColourSettingAnswerYWritesOne) {
  contents.config.color = 2;
  FixtureExecutable f(contents);
  start_on(f);
  EXPECT_TRUE(p.palette.color);
  EXPECT_EQ(configure({'y'}).first, "returned");
  EXPECT_TRUE(p.palette.color);
  // The stored 2 has become 1: the answer is written as a plain yes, not left as any true value.
  EXPECT_EQ(f.stored_config().color, 1);
}

// A copy put at the path since start-up that is still this program (a sibling quiz's save, say)
// takes the answer as the file read at start-up would: written, no message.
TEST_F(ConfigTest, TheSameProgramPutThereSinceTakesTheAnswer) {
  FixtureExecutable f(contents);
  start_on(f);
  // Beside the target, so the rename stays within one file system and replaces the path in one
  // step.
  const std::string temp = f.path() + ".new";
  {
    std::ifstream in(f.path(), std::ios::binary);
    std::ofstream(temp, std::ios::binary) << in.rdbuf();  // same bytes, another file
  }
  ASSERT_EQ(::rename(temp.c_str(), f.path().c_str()), 0);
  // Taken after the rename, so the difference found below comes from the answer's own write and
  // not from the swap above.
  const ino_t inode = inode_of(f.path());
  EXPECT_EQ(configure({'n'}).first, "returned");
  EXPECT_NE(inode_of(f.path()), inode);
  EXPECT_EQ(f.stored_config().color, 0);
  EXPECT_EQ(p.colour_file.fault, "");
}

// Keys typed before the question showed are no answer: the first key typed after it is.
TEST_F(ConfigTest, KeysTypedBeforeTheQuestionAreDropped) {
  FixtureExecutable f(contents);
  start_on(f);
  // Six codes wait before the screen opens: n, N, Escape, x and the pair 0, 59. The stored setting
  // is colour, so an 'n' taken as the answer would leave 0 in the file.
  vp.type("nN\x1bx");
  vp.type_code(0);
  vp.type_code(59);  // an extended key typed ahead goes whole
  const auto [how, asked] = configure({'y'});
  EXPECT_EQ(how, "returned");
  EXPECT_TRUE(vp.keys.empty());
  EXPECT_TRUE(p.palette.color);
  EXPECT_EQ(f.stored_config().color, 1);
}

TEST_F(ConfigTest, MonochromeRecolouringMakesEveryCellWhiteOnBlack) {
  FixtureExecutable f(contents);
  start_on(f);
  draw_quiz_screen();
  // The letters drawn are kept here to show later that recolouring changes attributes and not
  // text.
  const total_screen_t before = p.console.total_SCREEN;
  configure({'n'});
  const total_screen_t& s = p.console.total_SCREEN;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE(testing::Message() << column << "," << row);
      ASSERT_EQ(cell(s, column, row).attrib, 15);
    }
  EXPECT_EQ(cell(s, 1, 20).character, cell(before, 1, 20).character) << "the text is kept";
  EXPECT_EQ(p.palette.bbblue, 0);
  // Later output must match too: the current attribute is the same 15 as in the cells, the cursor
  // is at the top left and the window is the full 80 by 25.
  EXPECT_EQ(p.console.TextAttr, 0x0F);
  EXPECT_EQ(p.console.cursor_column, 1);
  EXPECT_EQ(p.console.cursor_row, 1);
  EXPECT_EQ(p.console.window_right, 80);
  EXPECT_EQ(p.console.window_bottom, 25);
}

TEST_F(ConfigTest, ColourRecolouringPaintsTheQuestionAreaAndRedrawsTheCard) {
  contents.config.color = 0;
  FixtureExecutable f(contents);
  start_on(f);
  draw_quiz_screen();
  // The file says monochrome, so the screen must look as such a quiz would have drawn it;
  // draw_quiz_screen paints in colour.
  for (auto& row : p.console.total_SCREEN)
    for (auto& one : row) one.attrib = 15;  // as a monochrome quiz screen
  const total_screen_t before = p.console.total_SCREEN;
  configure({'Y'});
  const total_screen_t& s = p.console.total_SCREEN;

  // The expected screen is built apart from update_configuration: the old text with rows 18 to 25
  // in 0x1F, then the card drawn over it by a second Program. Comparing whole screens also catches
  // a stray change elsewhere.
  total_screen_t expected = before;
  for (int row = 18; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) cell(expected, column, row).attrib = 0x1F;
  Program q;
  q.console.platform = &vp;
  q.console.total_SCREEN = expected;
  q.palette.color = true;
  // Before the drawing, which takes its colours from this palette.
  set_palette(q.palette, true);
  actual_draw_car(q.console, q.palette);
  EXPECT_EQ(s, q.console.total_SCREEN);
  EXPECT_EQ(cell(s, 70, 3).attrib, 15) << "rows 1 to 17 keep their attributes";
  EXPECT_EQ(p.console.TextAttr, 0x1F);
}

TEST_F(ConfigTest, MonochromeTerminalStoresTheAnswerButDrawsInMonochrome) {
  contents.config.color = 0;
  FixtureExecutable f(contents);
  // Set before start-up, so the read and the later answer both meet a monochrome terminal.
  vp.mono = true;
  start_on(f);
  configure({'Y'});
  EXPECT_FALSE(p.palette.color);
  EXPECT_EQ(p.palette.Yelloww, 15);
  // The stored choice and the colours in use part here: the file says 1 while palette.color stays
  // false.
  EXPECT_EQ(f.stored_config().color, 1);
  EXPECT_EQ(cell(p.console.total_SCREEN, 1, 25).attrib, 15);

  // A later start on a colour terminal comes up in colour.
  VirtualPlatform colour_terminal;
  // A new program and a new platform, whose `mono` is false, share only the file with the first
  // run.
  Program later;
  later.console.platform = &colour_terminal;
  later.transit.exe_name = f.path();
  EXPECT_TRUE(subway_car_color(later));
}

TEST_F(ConfigTest, TheReplacementKeepsModeLinksAndOpenHandles) {
  FixtureExecutable f(contents);
  // An uncommon mode, so a copy left with default permissions would be noticed.
  ASSERT_EQ(::chmod(f.path().c_str(), 0741), 0);
  const std::string link = f.directory() + "/link-to-zarnip";
  ASSERT_EQ(::symlink(f.path().c_str(), link.c_str()), 0);
  // A second running copy holds the old file open.
  ByteFile other;
  ASSERT_EQ(file_open_read(other, f.path()), 0);
  const auto old_bytes = f.bytes();

  // The quiz starts through the link. A rename onto the link's own path would turn the link into a
  // plain file, so the write has to reach the file it leads to.
  p.transit.exe_name = link;
  p.palette.color = subway_car_color(p);
  configure({'n'});

  EXPECT_EQ(mode_of(f.path()), 0741u);
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and could not tell whether it is still a
  // link.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link still leads to the file";
  EXPECT_EQ(f.stored_config().color, 0);
  auto new_bytes = f.bytes();
  ASSERT_EQ(new_bytes.size(), old_bytes.size());
  // config_offset counts back from the end of the file, so this index is the record's first byte.
  // Putting the old 1 back there must give the old file exactly.
  new_bytes[new_bytes.size() - trailer::config_offset] = 1;
  EXPECT_EQ(new_bytes, old_bytes) << "only byte 0 of the record changed";

  // The handle opened earlier still refers to the old inode after a rename. Bytes written in place
  // would show up here.
  std::vector<uint8_t> seen(old_bytes.size());
  ASSERT_EQ(file_seek(other, 0), 0);
  ASSERT_EQ(file_read_exact(other, seen.data(), static_cast<int32_t>(seen.size())), 0);
  EXPECT_EQ(seen, old_bytes) << "the other copy still reads its own file";
  file_close(other);
  // The two names are the executable and the link.
  EXPECT_EQ(directory_names(f.directory()).size(), 2u) << "no copy left behind";
}

TEST_F(ConfigTest, ExecutableThatCannotBeReplacedAtTheScreenShowsMessageA) {
  FixtureExecutable f(contents);
  start_on(f);
  // The file itself stays writable, but no copy can be made beside it, so the replacement cannot
  // start.
  ASSERT_EQ(::chmod(f.directory().c_str(), 0555), 0);
  // 'n' answers the question and 'x' the "press any key..." of the message.
  const auto [how, asked] = configure({'n', 'x'});
  EXPECT_EQ(how, "halt(0)");
  EXPECT_EQ(text_at(p.console.total_SCREEN, 1, 1, 32), "Could not find .EXE file on disk");
  EXPECT_EQ(text_at(p.console.total_SCREEN, 1, 2, 16), "press any key...");
  EXPECT_TRUE(vp.keys.empty());
  EXPECT_EQ(f.stored_config().color, 1);
}

TEST_F(ConfigTest, AFileTheWriteWouldSplitStopsTheScreenWithMessageA) {
  FixtureExecutable f(contents);
  start_on(f);
  const std::string other_name = f.directory() + "/zarnip-too";
  // With two names for one file, a rename over the first would leave the second on the old bytes:
  // two files with different settings.
  ASSERT_EQ(::link(f.path().c_str(), other_name.c_str()), 0);
  const ino_t before = inode_of(f.path());
  const auto [how, asked] = configure({'n', 'x'});
  EXPECT_EQ(how, "halt(0)");
  EXPECT_EQ(text_at(p.console.total_SCREEN, 1, 1, 32), "Could not find .EXE file on disk");
  EXPECT_EQ(f.stored_config().color, 1);
  EXPECT_EQ(inode_of(f.path()), before);
  EXPECT_EQ(inode_of(other_name), before) << "both names still one file";
  EXPECT_EQ(directory_names(f.directory()).size(), 2u) << "no copy left behind";
}

namespace {

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts bytes at path as an atomic replacement does: a new file renamed over it.
void put(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".new";
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before the rename.
  std::ofstream(temp, std::ios::binary) << bytes;
  ::chmod(temp.c_str(), 0755);
  ::rename(temp.c_str(), path.c_str());
}

// The bytes with the one at offset from the end changed.
std::string changed_at(std::string bytes, off_t from_end) {
  // from_end runs from 1, the last byte, to the size, the first byte; 0 would be past the end. The
  // XOR with a nonzero value changes any byte.
  bytes[bytes.size() - static_cast<size_t>(from_end)] ^= 0x55;
  return bytes;
}

}  // namespace

// The write replaces only a file that is still this program: anything else at the path is left
// alone.
TEST_F(ConfigTest, OnlyTheFileReadAtStartUpIsWritten) {
  struct Case {
    const char* what;
    std::function<void(const FixtureExecutable&)> change;
  };
  // Each change leaves a file that differs from the one read at start-up in something other than
  // the colour record. Most put a new file at the path; the last adds to the same inode.
  const Case cases[] = {
      {"another program put at the path",
       [](const FixtureExecutable& f) { put(f.path(), bytes_of("/bin/sh")); }},
      {"a text of the same size put at the path",
       [](const FixtureExecutable& f) {
         // Size alone does not tell this file from the program.
         put(f.path(), std::string(bytes_of(f.path()).size(), 'a'));
       }},
      {"a byte of the program part changed",
       [](const FixtureExecutable& f) {
         const std::string bytes = bytes_of(f.path());
         // The full size as the distance from the end is index 0, the first byte of the program.
         put(f.path(), changed_at(bytes, static_cast<off_t>(bytes.size())));
       }},
      {"a byte of the trailer's data changed",
       [](const FixtureExecutable& f) { put(f.path(), changed_at(bytes_of(f.path()), 100)); }},
      {"bytes added in place",
       [](const FixtureExecutable& f) {
         std::ofstream(f.path(), std::ios::binary | std::ios::app) << "x";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureExecutable f(contents);
    // Start-up has to come before the change, as it fixes which file the quiz holds for its own.
    start_afresh_on(f);
    c.change(f);
    const std::string before = bytes_of(f.path());
    const ino_t inode = inode_of(f.path());
    // An answer the file at the path does not hold already, so that a write is due.
    const bool holds_colour = before[before.size() - trailer::config_offset] != 0;
    // The text of 'a's has a nonzero byte at the record's place, so 'n' is the answer there. The
    // 'x' dismisses the message that follows.
    const auto [how, asked] = configure({static_cast<uint8_t>(holds_colour ? 'n' : 'y'), 'x'});
    EXPECT_EQ(how, "halt(0)");
    EXPECT_EQ(text_at(p.console.total_SCREEN, 1, 1, 32), "Could not find .EXE file on disk");
    // Compared inside EXPECT_TRUE so that a failure does not print both files.
    EXPECT_TRUE(bytes_of(f.path()) == before) << "nothing written";
    EXPECT_EQ(inode_of(f.path()), inode);
    EXPECT_EQ(directory_names(f.directory()).size(), 1u) << "no copy left behind";
    // The message on the screen is the same as for other failures; the fault text is what shows
    // that the refusal came from the comparison.
    EXPECT_NE(p.colour_file.fault.find("not the file the quiz started from"), std::string::npos)
        << p.colour_file.fault;
  }
}

// A file at the path that is still this program, its record another (a sibling quiz's save, a
// launcher's renewal, a write of this quiz's own), takes the answer: the last choice wins.
TEST_F(ConfigTest, ThisProgramPutAgainTakesTheAnswer) {
  struct Case {
    const char* what;
    std::function<void(const FixtureExecutable&)> change;
  };
  const Case cases[] = {
      {"nothing changed", [](const FixtureExecutable&) {}},
      {"a sibling's save: the record changed in a new file",
       [](const FixtureExecutable& f) {
         // One byte nearer the end than the record's start is its second byte, so the colour
         // setting itself is unchanged.
         put(f.path(), changed_at(bytes_of(f.path()), trailer::config_offset - 1));
       }},
      {"the same program put again",
       [](const FixtureExecutable& f) { put(f.path(), bytes_of(f.path())); }},
      {"the record changed in place",
       [](const FixtureExecutable& f) {
         std::fstream out(f.path(), std::ios::binary | std::ios::in | std::ios::out);
         // The record's first byte is overwritten in the same inode, which turns colour off.
         out.seekp(-trailer::config_offset, std::ios::end);
         out.put('\x00');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureExecutable f(contents);
    start_afresh_on(f);
    c.change(f);
    // Three answers in a row on one program: from the second on, the file at the path is one the
    // quiz wrote itself, with a new inode and perhaps another colour byte, and it must still be
    // accepted.
    for (const uint8_t answer : {'n', 'y', 'n'}) {
      EXPECT_EQ(configure({answer}).first, "returned");
      const std::string after = bytes_of(f.path());
      EXPECT_EQ(after[after.size() - trailer::config_offset], answer == 'y' ? 1 : 0);
      EXPECT_EQ(p.colour_file.fault, "");
    }
    EXPECT_EQ(directory_names(f.directory()).size(), 1u) << "no copy left behind";
  }
}

TEST_F(ConfigTest, AFileThatCannotBeWrittenSaysWhyForTheLineAfterTheQuiz) {
  FixtureExecutable f(contents);
  // Here start-up refuses, before any question is asked; the 'x' below is for the message's key.
  ASSERT_EQ(::chmod(f.path().c_str(), 0444), 0);
  p.transit.exe_name = f.path();
  vp.type_code('x');
  EXPECT_THROW(subway_car_color(p), ProgramStop);
  EXPECT_EQ(p.colour_file.fault, "it is read-only");
  // The file is made writable again so that the directory is the one remaining cause.
  ASSERT_EQ(::chmod(f.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(f.directory().c_str(), 0555), 0);
  vp.type_code('x');
  EXPECT_THROW(subway_car_color(p), ProgramStop);
  EXPECT_EQ(p.colour_file.fault, "cannot write its directory " + f.directory() + ": read-only");
  // Files in a directory can be removed only while it is writable, so the mode is put back.
  ASSERT_EQ(::chmod(f.directory().c_str(), 0755), 0);
}

TEST_F(ConfigTest, StartUpRemovesTheStaleCopiesAKillLeft) {
  FixtureExecutable f(contents);
  const std::string stale = f.directory() + "/.zarnip.config-AAAAAA";
  const std::string fresh = f.directory() + "/.zarnip.config-BBBBBB";
  for (const auto& name : {stale, fresh}) std::ofstream(name) << "x";
  // One second after the epoch, old by any limit. The times are set after the file is written,
  // since writing would renew them.
  const timespec old_times[2] = {{1, 0}, {1, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), old_times, 0), 0);
  // No answer is given in this test: the clearing belongs to start-up.
  start_on(f);
  EXPECT_NE(::access(stale.c_str(), F_OK), 0) << "gone before any colour write";
  EXPECT_EQ(::access(fresh.c_str(), F_OK), 0) << "young enough to belong to a live write";
}

TEST_F(ConfigTest, AFailingCloseGivesMessageB) {
  FixtureExecutable f(contents);
  p.transit.exe_name = f.path();
  // Every other step gets 0 and goes on, so the record is read and only the close fails.
  FileFault fault([](FileStep step, int32_t&) -> uint16_t {
    return step == FileStep::close ? result_code::disk_read_error : 0;
  });
  vp.type("k");
  EXPECT_EQ(ending([this] { subway_car_color(p); }), "halt(0)");
  // This text differs from message A in the blank before ".EXE"; the blank at the end fills the
  // same 32 columns.
  EXPECT_EQ(text_at(p.console.total_SCREEN, 1, 1, 32), "Could not find.EXE file on disk ");
}

TEST_F(ConfigTest, AFailingReadStepGivesMessageA) {
  FixtureExecutable f(contents);
  // Each step fails alone while the earlier ones work. Close is left out because it gives message
  // B.
  for (FileStep failing : {FileStep::open, FileStep::size, FileStep::seek, FileStep::read}) {
    SCOPED_TRACE(static_cast<int>(failing));
    // A new Program for each step, so the message found cannot be one left on the screen by the
    // step before.
    Program q;
    q.console.platform = &vp;
    q.transit.exe_name = f.path();
    FileFault fault([failing](FileStep step, int32_t&) -> uint16_t {
      return step == failing ? result_code::disk_read_error : 0;
    });
    vp.type("k");
    EXPECT_EQ(ending([&q] { subway_car_color(q); }), "halt(0)");
    EXPECT_EQ(text_at(q.console.total_SCREEN, 1, 1, 32), "Could not find .EXE file on disk");
  }
}

// A writer killed after each step leaves the old file or the new one, whole, with its mode.
TEST(ConfigWriter, AKillAtAnyStepLeavesTheOldFileOrTheNewOne) {
  const WriteStep steps[] = {WriteStep::temp_created, WriteStep::copied,  WriteStep::record_written,
                             WriteStep::identity_set, WriteStep::flushed, WriteStep::renamed,
                             WriteStep::synced};
  for (WriteStep killed_after : steps) {
    SCOPED_TRACE(static_cast<int>(killed_after));
    FixtureExecutable f(TrailerContents{}, std::string(100000, 'p'));
    ASSERT_EQ(::chmod(f.path().c_str(), 0750), 0);
    const auto old_bytes = f.bytes();
    // The expected new file is the old one with the colour byte at 0. The record written below
    // differs from the stored one in that byte alone.
    auto new_bytes = old_bytes;
    new_bytes[new_bytes.size() - trailer::config_offset] = 0;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The hook is made in the child, so the parent's own write further down is not killed.
      // SIGKILL cannot be caught, so no cleanup runs.
      const WriteStepHook kill_after([killed_after](WriteStep s) {
        if (s == killed_after) ::raise(SIGKILL);
      });
      write_config(f.path(), config_record{0, 1, 1, 0, 0});
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that got through the write would leave by `_exit(0)` and fail here, so each listed
    // step is known to be reached.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const auto now = f.bytes();
    // The rename is the turning point: before it the path holds the old file, from it on the new
    // one.
    const bool renamed = killed_after == WriteStep::renamed || killed_after == WriteStep::synced;
    EXPECT_EQ(now, renamed ? new_bytes : old_bytes);
    EXPECT_EQ(mode_of(f.path()), 0750u);

    // A copy left by the killed writer is cleared away by a later write once it is stale.
    auto names = directory_names(f.directory());
    // Before the rename the copy stays under its own name, which makes two; the rename takes that
    // name away.
    EXPECT_EQ(names.size(), renamed ? 1u : 2u);
    for (const auto& name : names) {
      const std::string full = f.directory() + "/" + name;
      if (full == f.path()) continue;
      EXPECT_EQ(name.rfind(".zarnip.config-", 0), 0u) << name;
      // The copy was made moments ago and would be spared as fresh, so it is aged by hand.
      const timespec old_times[2] = {{1, 0}, {1, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, full.c_str(), old_times, 0), 0);
    }
    ASSERT_EQ(write_config(f.path(), config_record{1, 1, 1, 0, 0}), 0);
    EXPECT_EQ(directory_names(f.directory()).size(), 1u);
    // The record just written is the original one, so both outcomes of the kill end in the same
    // bytes.
    EXPECT_EQ(f.bytes(), old_bytes);
  }
}

TEST(ConfigWriter, ACopyStillHeldOrFreshIsNotTakenForStale) {
  FixtureExecutable f;
  // Three names, each spared for a reason of its own: the first is old but locked, the second is
  // fresh, and the third is old and unlocked but has seven characters after the dash where the
  // writer's names have six.
  const std::string held = f.directory() + "/.zarnip.config-AAAAAA";
  const std::string fresh = f.directory() + "/.zarnip.config-BBBBBB";
  const std::string other = f.directory() + "/.zarnip.config-CCCCCCC";
  for (const auto& name : {held, fresh, other}) std::ofstream(name) << "x";
  const timespec old_times[2] = {{1, 0}, {1, 0}};
  ::utimensat(AT_FDCWD, held.c_str(), old_times, 0);
  ::utimensat(AT_FDCWD, other.c_str(), old_times, 0);
  // flock belongs to the open file, not to the way it was opened, so a read-only descriptor can
  // hold an exclusive lock.
  const int fd = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  // The lock belongs to this process's open file; a child asks as another writer would.
  const pid_t child = ::fork();
  if (child == 0) {
    remove_stale_copies(f.path());
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(::access(held.c_str(), F_OK), 0) << "a live writer holds it";
  EXPECT_EQ(::access(fresh.c_str(), F_OK), 0) << "too young to judge";
  EXPECT_EQ(::access(other.c_str(), F_OK), 0) << "not a name the writer makes";
  ::close(fd);
  // The child's inherited descriptor went with its exit and the parent's is now closed, so the
  // lock is gone. The old copy has lost its only protection.
  remove_stale_copies(f.path());
  EXPECT_NE(::access(held.c_str(), F_OK), 0);
}

TEST(ConfigWriter, TheCopyKeepsOwnerGroupModeAndEveryExtendedAttribute) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  FixtureExecutable f;
  // The owner comes first: a later chown would clear the set-id bits and drop the capability.
  ASSERT_EQ(::chown(f.path().c_str(), 4242, 4343), 0);  // a shared install: another owner
  ASSERT_EQ(::chmod(f.path().c_str(), 06775), 0);
  // The ACL's owner, mask and other entries are 7, 7 and 5, which agrees with the 775 just set, so
  // the mode does not change.
  ASSERT_TRUE(set_attribute(f.path(), "system.posix_acl_access", access_acl(4444)));
  ASSERT_TRUE(set_attribute(f.path(), "user.zarnip.note", "kept"));
  ASSERT_TRUE(set_attribute(f.path(), "security.capability", net_bind_capability()));
  ASSERT_TRUE(set_attribute(f.path(), "trusted.zarnip.mark", "kept"));
  const auto attributes = attributes_of(f.path());
  // Confirms the setup: an attribute missing already here would make the comparison after the
  // write prove less.
  ASSERT_EQ(attributes.size(), 4u);
  const ino_t before = inode_of(f.path());

  ASSERT_EQ(write_config(f.path(), config_record{0, 1, 1, 0, 0}), 0);
  struct stat st {};
  ASSERT_EQ(::stat(f.path().c_str(), &st), 0);
  EXPECT_NE(st.st_ino, before) << "replaced";
  EXPECT_EQ(f.stored_config(), (config_record{0, 1, 1, 0, 0}));
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(st.st_mode & 07777, 06775u) << "set-id bits too";
  EXPECT_EQ(attributes_of(f.path()), attributes) << "the ACL, the notes and the capability";
}

TEST(ConfigWriter, ACopyThatGotADirectorysDefaultAclLosesIt) {
  FixtureExecutable f;
  ASSERT_EQ(::chmod(f.path().c_str(), 0750), 0);
  // The file was made before the directory got its default ACL and has none itself. A copy created
  // there from now on inherits one and must lose it to match.
  if (!set_attribute(f.directory(), "system.posix_acl_default", access_acl(4444)))
    GTEST_SKIP() << "no ACLs on this file system";
  ASSERT_EQ(write_config(f.path(), config_record{0, 1, 1, 0, 0}), 0);
  EXPECT_TRUE(attributes_of(f.path()).empty());
  EXPECT_EQ(mode_of(f.path()), 0750u);
}

// Where the copy could not be the same file to its users, nothing is written.
TEST(ConfigWriter, AFileWhoseIdentityCannotBeKeptIsRefusedAndLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up files of other users";
  constexpr uid_t player = 5000;
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    const char* attribute;  // set on the file before the write
    bool linked;            // a second name for the file
    uid_t writer;
  };
  // Owner and group are those of the file, and the writer's id serves as both its user and its
  // group. An unprivileged writer cannot give a copy to another user or to a group it is not in,
  // nor set a capability; a second name is lost by the rename even for root.
  const Case cases[] = {
      {"another user's file", 4242, player, nullptr, false, player},
      {"a group the writer is not in", player, 4343, nullptr, false, player},
      {"a capability the writer may not set", player, player, "security.capability", false, player},
      {"a second hard link", player, player, nullptr, true, player},
      {"a second hard link, root writing", 0, 0, nullptr, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureExecutable f;
    // Anyone may create and rename here, and 0664 lets the player write the file as owner or
    // group. The refusal must then come from what the copy could not keep, not from plain
    // permissions.
    ASSERT_EQ(::chmod(f.directory().c_str(), 0777), 0);
    ASSERT_EQ(::chown(f.path().c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(f.path().c_str(), 0664), 0);
    // After the chown, which would have removed the capability.
    if (c.attribute) {
      ASSERT_TRUE(set_attribute(f.path(), c.attribute, net_bind_capability()));
    }
    const std::string other_name = f.directory() + "/zarnip-too";
    if (c.linked) {
      ASSERT_EQ(::link(f.path().c_str(), other_name.c_str()), 0);
    }
    const auto old_bytes = f.bytes();
    const ino_t before = inode_of(f.path());

    const int rc = as_user(c.writer, c.writer, [&f] {
      return write_config(f.path(), config_record{0, 1, 1, 0, 0});
    });
    // A child that failed to change its user gives -1 and so cannot pass for a refusal.
    EXPECT_EQ(rc, result_code::access_denied) << "as for a read-only file";
    EXPECT_EQ(inode_of(f.path()), before);
    EXPECT_EQ(f.bytes(), old_bytes);
    EXPECT_EQ(directory_names(f.directory()).size(), c.linked ? 2u : 1u) << "no copy left";
  }
}

// The file's flags (chattr): those a copy can carry are kept; a file whose flags forbid the
// replacement is refused and left alone.
TEST(ConfigWriter, TheCopyKeepsTheFileFlagsOrTheWriteIsRefused) {
  constexpr int no_dump = FS_NODUMP_FL, no_atime = FS_NOATIME_FL, sync = FS_SYNC_FL;
  auto flags_of = [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // -1 stands for flags that could not be read, apart from 0, a file with none set.
    int flags = -1;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
    ::close(fd);
    return flags;
  };
  auto set_flags = [](const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  };
  {
    FixtureExecutable f;
    const int plain = flags_of(f.path());
    // The new flags are added to those present, since a file system may keep flags of its own
    // there. For the same reason the check below masks out the three under test.
    if (plain < 0 || !set_flags(f.path(), plain | no_dump | no_atime | sync))
      GTEST_SKIP() << "no file flags on this file system";
    ASSERT_EQ(write_config(f.path(), config_record{0, 1, 1, 0, 0}), 0);
    EXPECT_EQ(flags_of(f.path()) & (no_dump | no_atime | sync), no_dump | no_atime | sync);
    EXPECT_EQ(f.stored_config(), (config_record{0, 1, 1, 0, 0}));
  }
  // Returns instead of skipping, so the part already checked counts as passed.
  if (::geteuid() != 0) return;  // only root can mark a file immutable or append-only
  for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
    FixtureExecutable f;
    ASSERT_TRUE(set_flags(f.path(), flags_of(f.path()) | flag));
    const auto old_bytes = f.bytes();
    std::string why;
    EXPECT_EQ(write_config(f.path(), config_record{0, 1, 1, 0, 0}, nullptr, &why),
              result_code::access_denied);
    // access_denied has several causes; the text shows that the flags were the one.
    EXPECT_NE(why.find("flags"), std::string::npos) << why;
    EXPECT_EQ(directory_names(f.directory()).size(), 1u) << "no copy left";
    // The flag has to come off before the test ends, because a file marked immutable or
    // append-only cannot be deleted.
    ASSERT_TRUE(set_flags(f.path(), flags_of(f.path()) & ~flag));
    EXPECT_EQ(f.bytes(), old_bytes);
  }
}

TEST(ConfigWriter, AFileTooShortForTheRecordIsRefusedAndLeftAlone) {
  // All bytes are 7, so a record written anywhere in the file would show.
  FixtureExecutable f(std::vector<uint8_t>(44954, 7));
  EXPECT_NE(write_config(f.path(), config_record{}), 0);
  EXPECT_EQ(f.bytes(), std::vector<uint8_t>(44954, 7));
  EXPECT_EQ(directory_names(f.directory()).size(), 1u);
}

}  // namespace
