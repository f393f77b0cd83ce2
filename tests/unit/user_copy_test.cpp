// The launcher of an installed quiz: where the user's copy lives, when it is renewed, and that a
// renewal keeps the user's colour byte.
#include "user_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A stand-in installed program: some program bytes, then a trailer whose colour byte is `colour`
// and whose last byte is `mark` (to tell versions apart).
std::string program_bytes(char colour, char mark) {
  std::string trailer(44955, '\0');
  trailer[0] = colour;
  trailer.back() = mark;
  return "program bytes " + trailer;
}

struct Dirs {
  fs::path root = fs::temp_directory_path() / ("zarnip_launch_" + std::to_string(::getpid()));
  fs::path installed = root / "installed";
  fs::path data = root / "data" / "zarnip";
  Dirs() {
    fs::create_directories(root);
    spit(installed, program_bytes(1, 'a'));
  }
  ~Dirs() { fs::remove_all(root); }
};

}  // namespace

TEST(UserCopy, DirectoryFromXdgDataHomeOrHome) {
  EXPECT_EQ(launcher::copy_directory("/x/data", "/home/u"), "/x/data/zarnip");
  EXPECT_EQ(launcher::copy_directory(nullptr, "/home/u"), "/home/u/.local/share/zarnip");
  EXPECT_EQ(launcher::copy_directory("", "/home/u"), "/home/u/.local/share/zarnip");
  // A relative XDG_DATA_HOME is not to be used.
  EXPECT_EQ(launcher::copy_directory("rel/data", "/home/u"), "/home/u/.local/share/zarnip");
  EXPECT_EQ(launcher::copy_directory(nullptr, nullptr), "");
  EXPECT_EQ(launcher::copy_directory(nullptr, ""), "");
}

TEST(UserCopy, VersionsCompareNumberByNumber) {
  struct Case {
    const char *a, *b;
    bool newer;
  };
  for (const Case& c :
       {Case{"1.02", "1.01", true}, Case{"1.01", "1.01", false}, Case{"1.01", "1.02", false},
        Case{"1.10", "1.9", true}, Case{"2", "1.99", true}, Case{"1.01.1", "1.01", true},
        Case{"1.01", "", true}, Case{"1.01", "junk", true}, Case{"junk", "1.01", false},
        Case{"1..2", "1.0", false}})
    EXPECT_EQ(launcher::is_newer(c.a, c.b), c.newer) << c.a << " against " << c.b;
}

TEST(UserCopy, FirstRunMakesTheCopyThenLeavesItAlone) {
  Dirs d;
  launcher::make_directories(d.data.string());
  const std::string copy = launcher::prepare_copy(d.installed.string(), d.data.string(), "1.01");
  EXPECT_EQ(copy, (d.data / "zarnip").string());
  EXPECT_EQ(slurp(copy), slurp(d.installed));
  EXPECT_EQ(slurp(d.data / "version"), "1.01\n");
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(::stat(d.data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The user stores monochrome; the same version installed again keeps the copy as it is.
  spit(copy, program_bytes(0, 'a'));
  spit(d.installed, program_bytes(1, 'b'));
  launcher::prepare_copy(d.installed.string(), d.data.string(), "1.01");
  EXPECT_EQ(slurp(copy), program_bytes(0, 'a'));
  EXPECT_EQ(launcher::stored_colour(copy), 0);
  for (const fs::path& f : fs::directory_iterator(d.data))
    EXPECT_TRUE(f.filename() == "zarnip" || f.filename() == "version") << f;
}

TEST(UserCopy, ANewerVersionReplacesTheCopyKeepingTheColourByte) {
  Dirs d;
  launcher::make_directories(d.data.string());
  const std::string copy = launcher::prepare_copy(d.installed.string(), d.data.string(), "1.01");
  spit(copy, program_bytes(0, 'a'));
  spit(d.installed, program_bytes(1, 'b'));
  launcher::prepare_copy(d.installed.string(), d.data.string(), "1.02");
  EXPECT_EQ(slurp(copy), program_bytes(0, 'b'));
  EXPECT_EQ(slurp(d.data / "version"), "1.02\n");
  // An older version installed later does not take the copy back.
  spit(d.installed, program_bytes(1, 'c'));
  launcher::prepare_copy(d.installed.string(), d.data.string(), "1.01");
  EXPECT_EQ(slurp(copy), program_bytes(0, 'b'));
}

TEST(UserCopy, ABrokenCopyIsMadeAgain) {
  Dirs d;
  launcher::make_directories(d.data.string());
  spit(d.data / "zarnip", "cut short");
  spit(d.data / "version", "1.01\n");
  launcher::prepare_copy(d.installed.string(), d.data.string(), "1.01");
  EXPECT_EQ(slurp(d.data / "zarnip"), slurp(d.installed));
}

TEST(UserCopy, FaultsAreWordedWithThePathAndTheReason) {
  Dirs d;
  spit(d.root / "file", "x");
  try {
    launcher::make_directories((d.root / "file" / "zarnip").string());
    ADD_FAILURE() << "made a directory under a file";
  } catch (const launcher::LaunchError& e) {
    EXPECT_NE(e.message.find((d.root / "file").string()), std::string::npos) << e.message;
  }
  launcher::make_directories(d.data.string());
  try {
    launcher::prepare_copy((d.root / "missing").string(), d.data.string(), "1.01");
    ADD_FAILURE() << "copied a missing program";
  } catch (const launcher::LaunchError& e) {
    EXPECT_NE(e.message.find("No such file"), std::string::npos) << e.message;
  }
  EXPECT_FALSE(fs::exists(d.data / "zarnip"));
}
