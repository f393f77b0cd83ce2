/*
 * Runs Initvemo, the quiz's start-up, against a virtual platform and a temporary executable, then
 * checks the Program it leaves behind. Trailer contents go into a FixtureExecutable, the platform
 * is given its path, and start-up fills the console, palette, configuration, transit tables and
 * random generator that the assertions read. A start-up that stops is followed by the exit
 * handlers, as in a real run, while one that returns leaves them in place for the test to run. The
 * last test loads the shipped trailer instead of made-up contents and looks up its bus stops and
 * points.
 */
#include "quiz/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "program_ending.h"
#include "quiz/program.h"
#include "runtime/stop.h"
#include "screen_text.h"
#include "screens/title_card.h"
#include "trailer_fixture.h"
#include "transit/network_tables.h"
#include "transit/trailer_lookups.h"
#include "virtual_platform.h"

namespace {

// Members are built anew for each test, so a test may change contents or p freely. Tests that
// start more than one quiz make further Program objects of their own, because a start changes the
// Program it is given.
struct StartupTest : ::testing::Test {
  VirtualPlatform vp;
  Program p;
  TrailerContents contents;
  int earlier_handler_runs = 0;

  void SetUp() override {
    p.console.platform = &vp;
    p.console.TextAttr = 0x07;
    // Set before Initvemo runs, so the count shows whether start-up's own exit handler still
    // passes control to the one it found.
    p.exit.exit_proc = [this](Program&) { ++earlier_handler_runs; };
    // The stop number k % 384 + 1 stays within 1 to 384, the number of records in the extra-stops
    // block: k = 1 gives 2, k = 383 gives 384, k = 384 wraps to 1 and k = 824 gives 57.
    for (int k = 1; k <= 824; ++k)
      contents.bus_stops.push_back({9, static_cast<uint16_t>(k % 384 + 1), "1", 1, 0, 'm', 0});
    // Bus-stop record 1 has stop number 2, so looking up its name must give the second entry, oak
    // square.
    contents.extra_stops = {"va hospital", "oak square"};
  }
  std::string start() { return start(p); }
  void run_exit_chain() { run_exit_chain(p); }
  // Runs Initvemo as main does: a stop unwinds, then the exit handlers run in turn.
  static std::string start(Program& q) {
    // The ending comes back as text, "returned" or for example "halt(0)". Only a stop runs the
    // handlers here; after a normal return the caller can still inspect the state they would
    // change.
    const std::string how = ending([&q] { Initvemo(q); });
    if (how != "returned") run_exit_chain(q);
    return how;
  }
  // The handler is taken out of exit_proc before it is called. One that puts its predecessor back
  // keeps the loop going, and one that sets nothing, like the counter in SetUp, ends it; calling
  // it without clearing the field would repeat it forever.
  static void run_exit_chain(Program& q) {
    while (q.exit.exit_proc) std::exchange(q.exit.exit_proc, nullptr)(q);
  }
  std::string row_text(const total_screen_t& s, int row) { return trimmed_screen_text(s, row); }
  // The title card alone on a cleared screen, in the given palette.
  total_screen_t title_card_alone(bool colour) {
    // Drawn through a Program and platform of its own, so the expected picture leaves the quiz
    // under test untouched.
    VirtualPlatform other;
    Program q;
    q.console.platform = &other;
    q.palette.color = colour;
    set_palette(q.palette, colour);
    TextColor(q.console, 15);
    TextBackground(q.console, 0);
    ClrScr(q.console);
    actual_draw_car(q.console, q.palette);
    return q.console.total_SCREEN;
  }
};

TEST_F(StartupTest, PreparesEverythingTheQuizReads) {
  FixtureExecutable f(contents);
  vp.exe_path = f.path();
  // Differs both from the 0x07 of SetUp and from the 0x0F that start-up leaves, so savetextattr
  // can match only if it was taken before start-up changed the colours.
  p.console.TextAttr = 0x1E;
  ASSERT_EQ(start(), "returned");

  EXPECT_FALSE(p.console.CheckBreak);
  EXPECT_EQ(p.transit.exe_name, f.path());
  EXPECT_EQ(p.transit.exe_size, static_cast<int32_t>(f.bytes().size()));
  EXPECT_EQ(p.exit.savetextattr, 0x1E);
  EXPECT_TRUE(p.palette.color);
  EXPECT_EQ(p.palette.Ggreen, 10);
  EXPECT_EQ(p.palette.Yelloww, 14);
  EXPECT_EQ(p.palette.bbblue, 1);
  EXPECT_EQ(p.config_rec, (config_record{1, 1, 1, 0, 0}));

  // The title card on an otherwise cleared screen, the cursor at (1, 21), white on black.
  EXPECT_EQ(p.console.total_SCREEN, title_card_alone(true));
  EXPECT_EQ(p.console.cursor_column, 1);
  EXPECT_EQ(p.console.cursor_row, 21);
  EXPECT_EQ(p.console.window_left, 1);
  EXPECT_EQ(p.console.window_bottom, 25);
  EXPECT_EQ(p.console.TextAttr, 0x0F);

  ASSERT_TRUE(p.transit.systm);
  EXPECT_EQ(systm_name(p.transit, 6, 1), "alewife");
  // The counts follow from block size over record size: 17292 / 66 = 262 points, 11536 / 14 = 824
  // bus stops and 2046 / 11 = 186 bus times.
  EXPECT_EQ(p.transit.number_points_interest, 262);
  EXPECT_EQ(p.transit.no_bus_records, 824);
  EXPECT_EQ(p.transit.no_time_records, 186);
  EXPECT_EQ(get_name(p.transit, 1), "oak square");

  // Myexit is in force and hands on to the handler that was there before.
  EXPECT_EQ(earlier_handler_runs, 0);
  run_exit_chain();
  EXPECT_EQ(earlier_handler_runs, 1);
  // Dropping 35 characters leaves the text from the 36th on. A row shorter than that makes substr
  // throw, which fails the test as well.
  EXPECT_EQ(row_text(p.console.total_SCREEN, 12).substr(35), "Your score is 0 Percent");
}

TEST_F(StartupTest, ColourComesFromTheRecordUnlessTheTerminalIsMonochrome) {
  struct Case {
    uint8_t stored;
    bool mono;
    bool colour;
  };
  // A monochrome terminal wins over either stored value. The 2 shows that a nonzero byte other
  // than 1 also counts as colour.
  for (Case c : {Case{1, false, true}, Case{0, false, false}, Case{1, true, false},
                 Case{0, true, false}, Case{2, false, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "stored " << int{c.stored} << (c.mono ? " mono" : " colour"));
    VirtualPlatform v;
    v.mono = c.mono;
    Program q;
    q.console.platform = &v;
    contents.config.color = c.stored;
    FixtureExecutable f(contents);
    v.exe_path = f.path();
    Initvemo(q);
    EXPECT_EQ(q.palette.color, c.colour);
    EXPECT_EQ(q.palette.bbblue, c.colour ? 1 : 0);
    EXPECT_EQ(q.palette.Ggreen, c.colour ? 10 : 15);
    EXPECT_EQ(q.console.total_SCREEN, title_card_alone(c.colour));
    EXPECT_EQ(q.config_rec.color, c.stored) << "the record is kept as read";
  }
}

TEST_F(StartupTest, ExecutableThatCannotBeUsedShowsMessageAndEndsAfterAKey) {
  struct Case {
    const char* what;
    std::function<void(FixtureExecutable&)> spoil;
  };
  // 44954 is one byte less than the trailer's 44955, so its first block would have to start at
  // position -1. In the two read-only cases the contents are whole, yet start-up is still expected
  // to refuse the file.
  const Case cases[] = {
      {"missing", [](FixtureExecutable& f) { ::unlink(f.path().c_str()); }},
      {"empty", [](FixtureExecutable& f) { ASSERT_EQ(::truncate(f.path().c_str(), 0), 0); }},
      {"shorter than the trailer",
       [](FixtureExecutable& f) { ASSERT_EQ(::truncate(f.path().c_str(), 44954), 0); }},
      {"read-only file", [](FixtureExecutable& f) { ::chmod(f.path().c_str(), 0555); }},
      {"read-only directory", [](FixtureExecutable& f) { ::chmod(f.directory().c_str(), 0555); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPlatform v;
    Program q;
    q.console.platform = &v;
    int earlier = 0;
    q.exit.exit_proc = [&](Program&) { ++earlier; };
    FixtureExecutable f(contents);
    c.spoil(f);
    v.exe_path = f.path();
    total_screen_t at_key{};
    // The screen is copied at the moment the program waits for a key, because the exit screen has
    // replaced the message by the time start returns.
    v.on_no_key = [&](VirtualPlatform& self) {
      at_key = self.shown;
      self.type_code(0);  // an extended key: both codes are read
      self.type_code(59);
    };
    EXPECT_EQ(start(q), "halt(0)");
    EXPECT_EQ(row_text(at_key, 1), "Could not find .EXE file on disk");
    EXPECT_EQ(row_text(at_key, 2), "press any key...");
    // The mask keeps the foreground half of the attribute, so only the white of the text is
    // checked.
    EXPECT_EQ(cell(at_key, 1, 1).attrib & 0x0F, 15);
    EXPECT_TRUE(v.keys.empty()) << "the extended key's second code was read too";
    // The exit screen came first, then the earlier handler.
    EXPECT_EQ(row_text(q.console.total_SCREEN, 12).substr(35), "Your score is 0 Percent");
    EXPECT_EQ(earlier, 1);
    EXPECT_EQ(q.transit.no_bus_records, 0) << "nothing loaded after the failed read";
  }
}

TEST_F(StartupTest, BytesAppendedBehindTheTrailerShiftEveryBlock) {
  // Numbering the records through next_stop makes a shift visible: slot k should hold k, and a
  // read one record late finds k + 1.
  for (int k = 1; k <= 824; ++k) contents.bus_stops[k - 1].next_stop = static_cast<int16_t>(k);
  // Blocks are found by their distance from the file's end, so 14 more bytes, the size of one
  // bus-stop record, move every read 14 bytes on. The colour byte is then taken at offset 14 of
  // the old trailer, past the 5 configuration bytes and 9 bytes into the first bus time.
  FixtureExecutable f(contents, "prefix", std::string(14, '\0'));
  vp.exe_path = f.path();
  ASSERT_EQ(start(), "returned");
  // Each bus-stop record is now read one record late, and the colour byte from the bus times.
  EXPECT_EQ((*p.transit.bus_array)[1].next_stop, 2);
  // Slot 823 is the last to check: slot 824 now takes its bytes from the points index, which
  // follows the bus stops.
  EXPECT_EQ((*p.transit.bus_array)[823].next_stop, 824);
  EXPECT_FALSE(p.palette.color);
}

TEST_F(StartupTest, AStopWhileLoadingShowsTheExitScreen) {
  FixtureExecutable f(contents);
  vp.exe_path = f.path();
  int seeks = 0;
  // Counted once the fixture exists, so the comparison covers only handles opened by the run.
  const int fds_before = open_fd_count();
  {
    // The counter rises only on seek steps, since && skips the increment for other steps. The
    // third seek fails and the rest go through.
    FileFault fault([&](FileStep step, int32_t&) -> uint16_t {
      // The configuration seek is the first; the bus-stop seek comes after the points index's.
      return step == FileStep::seek && ++seeks == 3 ? result_code::seek_error : 0;
    });
    EXPECT_EQ(start(), "halt(0)");
  }
  EXPECT_EQ(open_fd_count(), fds_before) << "every handle closed by the stop and the exit";
  EXPECT_EQ(row_text(p.console.total_SCREEN, 10).substr(35), "Zarnip");
  EXPECT_EQ(earlier_handler_runs, 1);
}

TEST_F(StartupTest, TwoRunsDrawDifferentSequences) {
  FixtureExecutable f(contents);
  vp.exe_path = f.path();
  ASSERT_EQ(start(), "returned");
  VirtualPlatform v;
  v.exe_path = f.path();
  Program q;
  q.console.platform = &v;
  Initvemo(q);
  std::vector<int> first, second;
  // With different seeds, eight draws below 1000 agree by chance about once in 10^24, so equal
  // sequences would point to a shared seed.
  for (int i = 0; i < 8; ++i) {
    first.push_back(Random(p.rng, 1000));
    second.push_back(Random(q.rng, 1000));
  }
  EXPECT_NE(first, second);
}

TEST_F(StartupTest, EveryBlockComesFromTheOneFileOpenedAtStartUp) {
  FixtureExecutable f(contents);
  TrailerContents others = contents;
  // Only 10 bus stops are kept, so record 824 tells the two files apart.
  others.bus_stops.resize(10);
  FixtureExecutable other(others);
  vp.exe_path = f.path();
  // Another file is put at the path once start-up has opened it: opened again by name, the
  // blocks would come from that one.
  int opens = 0;
  // A rename replaces the name only; a descriptor already open still refers to the first file.
  // Swapping at the second open therefore leaves the right data reachable only through what was
  // opened first.
  const FileFault swap([&](FileStep step, int32_t&) -> uint16_t {
    if (step == FileStep::open && ++opens == 2) {
      EXPECT_EQ(std::rename(other.path().c_str(), f.path().c_str()), 0);
    }
    return 0;
  });
  ASSERT_EQ(start(), "returned");
  EXPECT_GT(opens, 2) << "every load is a step of its own";
  EXPECT_EQ((*p.transit.bus_array)[824], contents.bus_stops[823]) << "the file opened first";
  EXPECT_EQ(p.transit.extra_bus_file.borrowed, false) << "extra_bus_file holds it on its own";
}

// A given seed is the quiz's seed; a clock's seed is kept, and gives the same draws again.
TEST_F(StartupTest, ASeedGivesTheSameSequenceAndAClockSeedIsKept) {
  FixtureExecutable f(contents);
  // Returns the seed the Program holds after start-up along with its draws, so a seed taken from
  // the clock can be handed back in for a second run.
  const auto draws_after_start = [&f](std::optional<uint32_t> seed) {
    VirtualPlatform v;
    v.exe_path = f.path();
    Program q;
    q.console.platform = &v;
    q.seed = seed;
    Initvemo(q);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(Random(q.rng, 1000));
    return std::pair(q.seed, draws);
  };
  const auto [given, given_draws] = draws_after_start(4021);
  EXPECT_EQ(given, 4021U);
  EXPECT_EQ(draws_after_start(4021).second, given_draws);
  EXPECT_NE(draws_after_start(4022).second, given_draws);
  const auto [kept, clock_draws] = draws_after_start(std::nullopt);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(draws_after_start(kept).second, clock_draws);
}

TEST_F(StartupTest, KeepsOpenOnlyTheHandlesTheLookupsAndTheSaveReadUntilTheExitClosesThem) {
  FixtureExecutable f(contents);
  vp.exe_path = f.path();
  const int before = open_fd_count();
  ASSERT_EQ(start(), "returned");
  EXPECT_EQ(open_fd_count(), before + 2)
      << "extra_bus_file at its block, and the file the colour setting was read from";
  // Repeating the lookups would raise the count further if resetbrix left its previous handle
  // open.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(get_name(p.transit, 1), "oak square");
    resetbrix(p.transit);
    read_point(p.transit, 1);
  }
  EXPECT_EQ(open_fd_count(), before + 3) << "and brix, reopened, not added";
  run_exit_chain();
  EXPECT_EQ(open_fd_count(), before);
}

}  // namespace

namespace {

std::vector<uint8_t> shipped_executable() {
  std::ifstream in(ZARNIP_TRAILER, std::ios::binary);
  // Eight bytes go in front of the trailer to take the program's place. Their content does not
  // matter, as the blocks are located from the end of the file.
  std::vector<uint8_t> bytes{'s', 't', 'a', 'n', 'd', '-', 'i', 'n'};
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return bytes;
}

TEST_F(StartupTest, TheShippedTrailerLoadsInFullAndEveryLookupSucceeds) {
  const auto bytes = shipped_executable();
  // 44955 is the sum of the blocks: 5 + 2046 + 17292 + 11904 + 1648 + 11536 + 524.
  ASSERT_EQ(bytes.size(), 8u + 44955u) << ZARNIP_TRAILER;
  FixtureExecutable f(bytes);
  vp.exe_path = f.path();
  ASSERT_EQ(start(), "returned");
  const Transit& t = p.transit;
  EXPECT_EQ(p.config_rec, (config_record{1, 1, 1, 0, 0}));
  EXPECT_EQ(t.no_bus_records, 824);
  EXPECT_EQ(t.number_points_interest, 262);
  EXPECT_EQ(t.no_time_records, 186);
  for (int16_t k = 1; k <= t.no_bus_records; ++k) {
    SCOPED_TRACE(k);
    const std::string name = get_name(p.transit, k);
    ASSERT_NE(name, " ");
    ASSERT_FALSE(name.empty());
  }
  // The records are sorted by their stop names, so the routes of a stop stand together.
  for (int16_t k = 2; k <= t.no_bus_records; ++k)
    ASSERT_LE(get_name(p.transit, static_cast<int16_t>(k - 1)), get_name(p.transit, k)) << k;
  // The index names each point record once.
  std::vector<int> seen(263, 0);
  for (int16_t i = 1; i <= t.number_points_interest; ++i) {
    const int16_t k = t.pointkeyarray[static_cast<size_t>(i)].logical_index;
    // The range is asserted before k is used as an index into seen, whose slots run from 0 to 262.
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 262);
    ++seen[static_cast<size_t>(k)];
    resetbrix(p.transit);
    read_point(p.transit, k);
    ASSERT_FALSE(p.transit.poi.newinfo.empty()) << k;
    ASSERT_FALSE(p.transit.poi.stop.empty()) << k;
  }
  // Slot 0 is skipped because records count from 1. With 262 index entries, 262 slots holding
  // exactly 1 mean that no record is missing or named twice.
  EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), 262);
}

}  // namespace
