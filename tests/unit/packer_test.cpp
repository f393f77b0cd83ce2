// The packer: the shipped data packs into a trailer of the right shape and unpacks into the
// same files; broken data is refused with the file, the line and the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "data_reader.h"
#include "data_writer.h"
#include "packer_commands.h"
#include "questions/text_routines.h"
#include "route_order.h"
#include "subway_index.h"
#include "trailer_builder.h"
#include "trailer_unpacker.h"
#include "tsv_file.h"

namespace fs = std::filesystem;

namespace {

// Checks the packer by decoding the trailer built from the shipped data, by calling the pack,
// attach and unpack commands in process, and by running the tool as a child process. Data goes
// from the .tsv files through read_data_set to build_trailer, and back through unpack_trailer and
// write_data_set; the round trips compare the files listed here byte for byte. Tests that damage a
// data file do so in a DataCopy, so the shipped directory is only read. A broken case edits the
// text in memory, which also yields the line to expect, then writes it back and lets the reader
// refuse it.
const char* const packed_files[] = {"routes.tsv", "commuter_rail.tsv", "stops.tsv",
                                    "points.tsv", "route_facts.tsv",   "config.tsv"};

// Binary mode keeps every byte as it is, which the byte-for-byte comparisons need. A file that
// cannot be opened reads as an empty string, not as an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are in the file before the next call reads it.
void spit(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// A fresh directory under the system's temporary directory, removed at the end of the test.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp overwrites the six X characters in place with a unique suffix, so the template has
    // to be a writable string and not a literal.
    std::string tmpl = (fs::temp_directory_path() / "zarnip_packer_XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// A copy of the shipped data directory.
struct DataCopy : TempDir {
  // Takes only the .tsv files at the top of the directory, so a test may put its own output and
  // error files beside them. The base class has already made the directory when this body runs,
  // and removes it afterwards.
  DataCopy() {
    for (const auto& e : fs::directory_iterator(ZARNIP_DATA_DIR))
      if (e.path().extension() == ".tsv") fs::copy_file(e.path(), path / e.path().filename());
  }
};

// The line number (from 1) of the first line of `text` that begins with `prefix`; 0 if none.
int line_of(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string line;
  // rfind with position 0 can match only at the start of the line. Callers end a prefix with a tab
  // to match a whole first field: "5\t" finds route 5 but not route 55 or 5A.
  for (int n = 1; std::getline(in, line); ++n)
    if (line.rfind(prefix, 0) == 0) return n;
  return 0;
}

// The number of lines of `text`.
int line_count(const std::string& text) {
  // Counts newlines, so a last line without one would not count. For text that ends in a newline
  // the result is also the number of its last line.
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The stop name a bus-stop record stands for.
std::string name_of(const bus_array_record& r, const std::vector<uint8_t>& t) {
  if (r.lyne <= 8) return pack::subway_name(r.lyne, r.stop);
  return decode_record<extra_bus_record_type>(
             pack::record_in(t, trailer::extra_stops_block, r.stop - 1u))
      .name;
}

// Keeps the block's order, which other checks rely on: element k is record number k + 1 in
// next_stop and goes with record k of the city block.
std::vector<bus_array_record> bus_records(const std::vector<uint8_t>& t) {
  std::vector<bus_array_record> v;
  for (int k = 0; k < trailer::bus_stops_block.records; ++k)
    v.push_back(decode_record<bus_array_record>(
        pack::record_in(t, trailer::bus_stops_block, static_cast<size_t>(k))));
  return v;
}

struct ShippedTrailer : ::testing::Test {
  static const std::vector<uint8_t>& trailer_bytes() {
    // Built by the first test that asks for it and then shared, so the data is read and packed
    // once for the fixture's tests in a process. It is const because they all see the same bytes.
    static const std::vector<uint8_t> t = pack::build_trailer(pack::read_data_set(ZARNIP_DATA_DIR));
    return t;
  }
};

TEST_F(ShippedTrailer, IsTheBuildsTrailerAndHasTheConfigurationDefaults) {
  const auto& t = trailer_bytes();
  ASSERT_EQ(t.size(), 44955u);
  const std::string built = slurp(ZARNIP_TRAILER);
  // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not both
  // 44955-byte strings.
  EXPECT_TRUE(built == std::string(t.begin(), t.end()))
      << "build/trailer.bin differs from packing data/";
  EXPECT_EQ(decode_config(t.data()), (config_record{1, 1, 1, 0, 0}));
  // These two lines fix the layout by pointer: the bus-stop block starts 12060 bytes before the
  // end, and the points index is the last block, its 262 entries of 2 bytes (524) ending exactly
  // where the trailer ends.
  EXPECT_EQ(pack::record_in(t, trailer::bus_stops_block, 0), t.data() + 44955 - 12060);
  EXPECT_EQ(pack::record_in(t, trailer::points_index_block, 0) + 524, t.data() + t.size());
}

// Rebuilds each route from the records that carry its number, then works out bus_ends and
// next_stop from the places and compares them with the stored values. The names are collected in
// record order for the sorting check.
TEST_F(ShippedTrailer, BusStopRecordsAreSortedAndTheirDerivedFieldsHold) {
  const auto& t = trailer_bytes();
  const auto recs = bus_records(t);
  std::vector<std::string> names;
  std::map<std::string, std::vector<size_t>> by_route;
  for (size_t k = 0; k < recs.size(); ++k) {
    const bus_array_record& r = recs[k];
    ASSERT_TRUE((r.lyne >= 1 && r.lyne <= 9)) << "record " << k + 1;
    names.push_back(name_of(r, t));
    ASSERT_FALSE(names.back().empty()) << "record " << k + 1;
    EXPECT_EQ(r.bus_subway_stop, r.lyne <= 8 ? 1 : 0);
    by_route[r.bus_no].push_back(k);
    // One pair per subway station: the highest line whose list holds the name.
    if (r.lyne <= 8) {
      // at() throws when the name is no subway station, which fails the test as well.
      const auto& s = pack::subway_stops().at(names.back());
      EXPECT_EQ(r.lyne, s.lyne) << names.back();
      EXPECT_EQ(r.stop, s.stop) << names.back();
      for (int l = r.lyne + 1; l <= 8; ++l)
        for (int st = 1; st <= 33; ++st) EXPECT_NE(pack::subway_name(l, st), names.back());
    }
  }
  // Equal neighbours are allowed, because a stop served by several routes has one record for each
  // of them.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const auto& [route, ks] : by_route) {
    std::map<int, size_t> at_place;
    // Two records with the same place would overwrite each other here and leave the map smaller
    // than the list. With the size right, the first place 1 and the last place n, the places can
    // only be 1 to n without gaps.
    for (size_t k : ks) at_place[recs[k].bus_place] = k;
    ASSERT_EQ(at_place.size(), ks.size()) << route;
    ASSERT_EQ(at_place.begin()->first, 1) << route;
    ASSERT_EQ(at_place.rbegin()->first, static_cast<int>(ks.size())) << route;
    for (const auto& [place, k] : at_place) {
      const char want_end = place == 1 ? 's' : (place == static_cast<int>(ks.size()) ? 'e' : 'm');
      EXPECT_EQ(recs[k].bus_ends, want_end) << route << " place " << place;
      // Each stop points to the following one and the last points back: on a route of three stops,
      // places 1, 2 and 3 lead to 2, 3 and 2.
      const int next_place = place < static_cast<int>(ks.size()) ? place + 1 : place - 1;
      // next_stop counts records from 1 while the map holds indexes from 0, so the expected value
      // is one higher.
      EXPECT_EQ(recs[k].next_stop, static_cast<int16_t>(at_place.at(next_place) + 1))
          << route << " place " << place;
    }
  }
  // The stored example shape: alewife as line 6 stop 1, route 67 starting there.
  const auto alewife = std::find_if(
      recs.begin(), recs.end(), [](const auto& r) { return r.bus_no == "67" && r.bus_place == 1; });
  ASSERT_NE(alewife, recs.end());
  EXPECT_EQ(name_of(*alewife, t), "turkey hill");
  for (const char* n : {"north station", "south station", "alewife"})
    EXPECT_TRUE(std::count(names.begin(), names.end(), n) > 0) << n;
  // A station on several lines shows which pair is kept: north station is also on Green branches,
  // but the Orange Line's number 7 is higher and wins.
  EXPECT_EQ(pack::subway_stops().at("north station").lyne, 7);
  EXPECT_EQ(pack::subway_stops().at("north station").stop, 6);
  EXPECT_EQ(pack::subway_stops().at("south station").lyne, 6);
  EXPECT_EQ(pack::subway_stops().at("south station").stop, 10);
}

TEST_F(ShippedTrailer, CommuterRailAndTheBranchSurfaceStopsAreThere) {
  const auto& t = trailer_bytes();
  int rail = 0, b_surface = 0;
  std::set<std::string> e_branch;
  for (const auto& r : bus_records(t)) {
    // Accepts either case so that a lower-case number still counts as rail here and then fails the
    // check for a capital C, instead of passing as a bus route.
    const bool c = r.bus_no[0] == 'C' || r.bus_no[0] == 'c';
    if (c) {
      ++rail;
      EXPECT_EQ(r.bus_no[0], 'C');
      // The digits after the C are the line number. stoi throws if no digit follows, so a number
      // such as CT1 among these records would fail the test too.
      EXPECT_LE(std::stoi(r.bus_no.substr(1)), 17) << r.bus_no;
    }
    // Counts records, not different stops: one surface stop served by two bus routes adds two.
    if (!c && r.lyne == 2 && r.stop >= 12 && r.stop <= 28) ++b_surface;
    if (!c && r.lyne == 1) e_branch.insert(name_of(r, t));
  }
  EXPECT_GT(rail, 0);
  EXPECT_GE(b_surface, 6);
  for (const char* n : {"prudential", "northeastern", "longwood avenue", "fenwood road",
                        "south huntington", "back of the hill"})
    EXPECT_TRUE(e_branch.count(n)) << n;
}

TEST_F(ShippedTrailer, BusTimesPointsIndexAndExtraStopsHaveTheirShape) {
  const auto& t = trailer_bytes();
  std::vector<std::string> routes;
  for (int k = 0; k < 186; ++k)
    routes.push_back(decode_record<bustime_record>(
                         pack::record_in(t, trailer::bus_times_block, static_cast<size_t>(k)))
                         .route_number);
  // This is plain byte order, in which "111" comes before "34", and not the numeric order of
  // route_before.
  EXPECT_TRUE(std::is_sorted(routes.begin(), routes.end()));
  // Sorted order alone would let a route appear twice; the set's size shows that all 186 are
  // different.
  EXPECT_EQ(std::set<std::string>(routes.begin(), routes.end()).size(), 186u);
  EXPECT_EQ(std::count(routes.begin(), routes.end(), ""), 0);

  std::vector<newinterestrecordtype> points;
  for (int k = 0; k < 262; ++k)
    points.push_back(decode_record<newinterestrecordtype>(
        pack::record_in(t, trailer::points_block, static_cast<size_t>(k))));
  std::vector<std::string> in_index_order;
  std::set<int> seen;
  // Each index entry is the number, from 1, of a point record. Reading the points through the
  // index must give their names in ascending order, whatever order the records themselves are in.
  for (int i = 0; i < 262; ++i) {
    const int k = decode_record<pointkey_record>(
                      pack::record_in(t, trailer::points_index_block, static_cast<size_t>(i)))
                      .logical_index;
    // Stops the test before the number is used as a subscript below.
    ASSERT_TRUE(k >= 1 && k <= 262);
    seen.insert(k);
    in_index_order.push_back(points[static_cast<size_t>(k - 1)].newinfo);
  }
  // 262 different numbers, each within 1 to 262, mean that the index reaches every point exactly
  // once.
  EXPECT_EQ(seen.size(), 262u);
  EXPECT_TRUE(std::is_sorted(in_index_order.begin(), in_index_order.end()));
  std::set<std::string> record_names;
  for (const auto& r : bus_records(t)) record_names.insert(name_of(r, t));
  int durgin = 0, strawb = 0, revere = 0;
  for (const auto& p : points) {
    EXPECT_EQ(p.index, 33);
    EXPECT_EQ(p.logical_i, 4212);
    // A point's stop has to be a subway station or a stop with a bus record. A station counts even
    // when no bus route serves it.
    EXPECT_TRUE(pack::subway_stops().count(p.stop) || record_names.count(p.stop)) << p.newinfo;
    // Adds 1 for a match and 0 otherwise. The first two go by the beginning of the name, so
    // "durgin park annex" would count as well, while the third needs the whole name and its stop.
    durgin += p.newinfo.rfind("durgin park", 0) == 0;
    strawb += p.newinfo.rfind("strawb", 0) == 0;
    revere += p.newinfo == "paul revere house" && p.stop == "haymarket";
  }
  // At most one, because names that begin this way are asked with the same words, and two of them
  // would give the same question.
  EXPECT_LE(durgin, 1);  // the point the rule was made for is no longer shipped
  EXPECT_EQ(strawb, 1);
  EXPECT_EQ(revere, 1);

  // Extra stops fill the first slots; every slot after the last used one is all zero bytes.
  int used = 0;
  // The bound is tested first, so the loop never decodes past slot 384. It stops at the first slot
  // with an empty name.
  while (used < 384 &&
         !decode_record<extra_bus_record_type>(
              pack::record_in(t, trailer::extra_stops_block, static_cast<size_t>(used)))
              .name.empty())
    ++used;
  EXPECT_GT(used, 0);
  // Runs from the first free slot up to the city block, and so relies on that block following the
  // extra stops. Looking at every byte also catches remains that an empty name would hide.
  EXPECT_TRUE(std::all_of(pack::record_in(t, trailer::extra_stops_block, static_cast<size_t>(used)),
                          pack::record_in(t, trailer::city_block, 0),
                          [](uint8_t b) { return b == 0; }));
}

// Goes from record to name, from name to the city in the stops table, and from city to area. The
// city block runs parallel to the bus-stop records, so the same k is used for both.
TEST_F(ShippedTrailer, CityRecordsFollowTheStopsMunicipality) {
  const auto& t = trailer_bytes();
  const pack::DataSet d = pack::read_data_set(ZARNIP_DATA_DIR);
  std::map<std::string, int> city_of;
  for (const auto& s : d.stops) city_of[s.name] = s.city;
  std::map<int, int> area_of;
  for (const auto& c : d.cities) area_of[c.city] = c.area;
  const auto recs = bus_records(t);
  for (size_t k = 0; k < recs.size(); ++k) {
    const auto c = decode_record<city_data_record_type>(pack::record_in(t, trailer::city_block, k));
    const std::string n = name_of(recs[k], t);
    // at() throws for a stop without a row, so subway stations that have a bus record need a city
    // in the stops table too.
    EXPECT_EQ(c.city, city_of.at(n)) << n;
    EXPECT_EQ(c.area, area_of.at(c.city)) << n;
  }
}

// The rows an audit questioned, as corrected (data/README.md says why).
TEST(ShippedData, TheAuditedRowsStandAsCorrected) {
  const pack::DataSet d = pack::read_data_set(ZARNIP_DATA_DIR);
  // Looking up a point that is gone with operator[] gives an empty stop, which fails the
  // comparison. The removed names are tested with count instead, which adds nothing to the map.
  std::map<std::string, std::string> stop_of;
  for (const auto& p : d.points) stop_of[p.name] = p.stop;
  EXPECT_EQ(stop_of["faneuil hall"], "state");
  EXPECT_EQ(stop_of["necco candy factory"], "central");
  EXPECT_EQ(stop_of["mit museum"], "central");
  for (const char* gone :
       {"peabody museum", "fogg art museum", "busch-reisinger museum", "sackler museum"})
    EXPECT_FALSE(stop_of.count(gone)) << gone << ": as near the Rindge and Latin stop as Harvard";
  for (const char* gone :
       {"sanders theatre", "salem state college", "durgin park", "boston common", "north end"})
    EXPECT_FALSE(stop_of.count(gone)) << gone << ": another stop is about as near";
  const std::map<std::string, std::string> replacements = {
      {"witch house", "salem"},
      {"first baptist meeting house", "providence"},
      {"mechanics hall", "worcester"},
      {"cambridge public library", "cambridge rindge and latin"},
      {"old ship church", "hingham center"}};
  for (const auto& [point, stop] : replacements) EXPECT_EQ(stop_of[point], stop) << point;

  std::map<std::string, std::vector<std::string>> stops_of;
  for (const auto& r : d.bus_routes) stops_of[r.number] = r.stops;
  for (const char* route : {"70", "70A"}) EXPECT_EQ(stops_of[route].back(), "central") << route;
  for (const char* route : {"448", "449"})
    EXPECT_EQ(std::count(stops_of[route].begin(), stops_of[route].end(), "lynn"), 1) << route;
  // Exactly 1 checks two things at once: the stop is on the route, and it is not listed a second
  // time.
  for (const char* stop : {"barrys corner", "fenwood road"})
    EXPECT_EQ(std::count(stops_of["66"].begin(), stops_of["66"].end(), stop), 1) << stop;
  for (const auto& s : d.stops) EXPECT_NE(s.name, "university park");
  EXPECT_EQ(stops_of["34"].front(), "washington street dedham line");
  // The name has 29 characters, below the 31 at which a stop name is refused, and cap turns it
  // into the form with capitals.
  EXPECT_EQ(cap(stops_of["34"].front()), "Washington Street Dedham Line");
}

TEST(PackerRoundTrip, ShippedDataUnpacksIntoTheSameFiles) {
  TempDir out;
  const pack::DataSet d = pack::read_data_set(ZARNIP_DATA_DIR);
  // Goes through the packed bytes and not straight from d to the writer, so anything the trailer
  // did not keep would show as a difference. Equal files also mean that the shipped rows already
  // stand in the order and spelling the writer produces.
  pack::write_data_set(pack::unpack_trailer(pack::build_trailer(d), "trailer"), out.path.string());
  for (const char* f : packed_files)
    EXPECT_TRUE(slurp(out.path / f) == slurp(fs::path(ZARNIP_DATA_DIR) / f)) << f;
}

TEST(PackerRoundTrip, AttachedExecutableUnpacksAndAttachWorksInPlace) {
  TempDir dir;
  const fs::path prog = dir.path / "prog", trailer_file = dir.path / "trailer.bin";
  // The literal is split because a hex escape takes every hex digit that follows: in "\x7fELF" the
  // E would become part of the number.
  const std::string program_bytes =
      "\x7f"
      "ELF pretend program bytes";
  spit(prog, program_bytes);
  pack::pack_command(ZARNIP_DATA_DIR, trailer_file.string());
  // The program is both input and output, so its bytes have to be read before the file is
  // replaced. The size check below would show a program cut short or a trailer added twice.
  pack::attach_command(prog.string(), trailer_file.string(), prog.string());
  const std::string exe = slurp(prog);
  ASSERT_EQ(exe.size(), program_bytes.size() + 44955u);
  EXPECT_EQ(exe.substr(0, program_bytes.size()), program_bytes);
  EXPECT_EQ(exe.substr(program_bytes.size()), slurp(trailer_file));
  struct stat st {};
  ASSERT_EQ(stat(prog.c_str(), &st), 0);
  // spit creates a file without execute bits, so the mode 0755 has to come from attach_command.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The name found at position 0 would mean that a temporary file was left beside the program; any
  // result other than npos for this search is such a file.
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().rfind(".zarnip_pack", 0), std::string::npos);

  pack::unpack_command(prog.string(), (dir.path / "out").string());
  for (const char* f : packed_files)
    EXPECT_TRUE(slurp(dir.path / "out" / f) == slurp(fs::path(ZARNIP_DATA_DIR) / f)) << f;
}

TEST(PackerRoundTrip, TheBuiltProgramUnpacksIntoTheShippedData) {
  TempDir out;
  const fs::path exe = ZARNIP_PRISTINE;
  pack::unpack_command(exe.string(), out.path.string());
  for (const char* f : packed_files)
    EXPECT_TRUE(slurp(out.path / f) == slurp(fs::path(ZARNIP_DATA_DIR) / f)) << f;
}

TEST(PackerRoundTrip, UnpackRefusesAFileShorterThanATrailer) {
  TempDir dir;
  // 100 bytes cannot hold a trailer of 44955, so there is no position from which to read one.
  spit(dir.path / "short", std::string(100, 'x'));
  EXPECT_THROW(pack::unpack_command((dir.path / "short").string(), (dir.path / "out").string()),
               pack::DataError);
}

TEST(PackerRoundTrip, UnpackSaysSoWhenAProgramHasNoTrailer) {
  // The built program without its trailer, as `strip` leaves it.
  TempDir dir;
  const std::string packed = slurp(ZARNIP_PRISTINE);
  ASSERT_GT(packed.size(), 44955u);
  // Cuts exactly the trailer's length from the end and leaves the program's own bytes.
  spit(dir.path / "bare", packed.substr(0, packed.size() - 44955));
  try {
    pack::unpack_command((dir.path / "bare").string(), (dir.path / "out").string());
    // ADD_FAILURE lets the test go on, where FAIL would return, so the check for an output
    // directory below still runs.
    ADD_FAILURE() << "a program without a trailer unpacked";
  } catch (const pack::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("has no trailer"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir.path / "out"));
}

TEST(PackerRoundTrip, RowsOutOfOrderArePackedInOrderWithANote) {
  DataCopy d;
  std::string text = slurp(d.path / "points.tsv");
  const size_t second = text.find('\n') + 1, third = text.find('\n', second) + 1,
               fourth = text.find('\n', third) + 1;
  text = text.substr(0, second) + text.substr(third, fourth - third) +
         text.substr(second, third - second) + text.substr(fourth);
  spit(d.path / "points.tsv", text);
  std::vector<std::string> notes;
  // Rows out of order are no fault: the reader adds a note naming the file and goes on. The
  // trailer must then equal the one made from the sorted rows.
  const auto t = pack::build_trailer(pack::read_data_set(d.path.string(), &notes));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("points.tsv"), std::string::npos);
  EXPECT_TRUE(t == pack::build_trailer(pack::read_data_set(ZARNIP_DATA_DIR)));
}

TEST(RouteOrder, NumbersThenSuffixesThenLetterPrefixes) {
  // The numeric part is compared as a number, so 111 follows 70A and C10 follows C2. A suffix
  // comes straight after its bare number, as 34E does between 34 and 35, and a longer letter
  // prefix such as CT comes after C.
  const std::vector<std::string> in_order{"1",   "4",   "34", "34E", "35",  "70",
                                          "70A", "111", "C1", "C2",  "C10", "CT1"};
  // Neighbours are tested in both directions, which also shows that the order is strict:
  // route_before may not be true both ways.
  for (size_t i = 0; i + 1 < in_order.size(); ++i) {
    EXPECT_TRUE(pack::route_before(in_order[i], in_order[i + 1])) << in_order[i];
    EXPECT_FALSE(pack::route_before(in_order[i + 1], in_order[i])) << in_order[i];
  }
}

// A broken copy of the data: which file to edit and how, and the fault it must give.
struct BrokenCase {
  // Also becomes the test's name, so it must stay different from the others after its blanks and
  // signs are turned into underscores.
  const char* what;
  const char* file;
  std::function<int(std::string&)> edit;  // edits the text, returns the line the fault is on
  const char* reason;                     // part of the reason
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }

// Replaces the first `from` in the line that begins with `row` by `to`; returns that line.
std::function<int(std::string&)> replace_in(std::string row, std::string from, std::string to) {
  // Captures by value because the function is kept in the case table long after the arguments are
  // gone.
  return [=](std::string& text) {
    // Found before the edit, since the edit may change the prefix itself, as when "5\t" becomes
    // "C5\t".
    const int line = line_of(text, row);
    size_t at = 0;
    for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
    // The search starts at the row but does not end with it, so the text to replace must occur in
    // that row, or a later one would be changed. If it occurs nowhere, replace throws.
    const size_t pos = text.find(from, at);
    text.replace(pos, from.size(), to);
    return line;
  };
}

// Appends `row` as a new last line; returns its line.
std::function<int(std::string&)> append(std::string row) {
  return [=](std::string& text) {
    // Relies on the text ending in a newline; otherwise the new row would join the last one.
    text += row + "\n";
    return line_count(text);
  };
}

// Deletes the line that begins with `row`; returns the number of the file's new last line.
std::function<int(std::string&)> delete_row(std::string row) {
  return [=](std::string& text) {
    const int line = line_of(text, row);
    size_t at = 0;
    for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
    // Erases up to and including the newline, so no blank line is left to cause a different fault.
    text.erase(at, text.find('\n', at) + 1 - at);
    // A row too few is known only when the whole file has been read, so the fault is expected on
    // the last line.
    return line_count(text);
  };
}

// Appends enough non-subway stops to pass the 384 extra-stop slots; returns the first line over.
int overfill_stops(std::string& text) {
  const int existing = line_count(text) - 1;  // all rows are extra stops or subway stations
  int extra = 0;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  // The name is the part before the first tab. Subway stations take no extra-stop slot and are not
  // counted.
  while (std::getline(in, line))
    if (!pack::subway_stops().count(line.substr(0, line.find('\t')))) ++extra;
  int over = 0;
  // Adds rows until 385 extra stops are there. If the data had 380, k would run from 0 to 4 and
  // five rows would be added.
  for (int k = 0; extra <= 384; ++k, ++extra) {
    text += "zz extra " + std::to_string(k) + "\t1\n";
    over = existing + 2 + k;
  }
  return over;
}

// Each case must fail for its own reason, so the edits keep the row valid otherwise. The length
// cases are counted out: three times "abbot hall" with two blanks is 3 * 10 + 2 = 32 characters,
// and "national" for "natl" takes a name of 27 to 31.
const BrokenCase broken_cases[] = {
    {"unknown stop", "routes.tsv", replace_in("1\t", "| central |", "| centrall |"),
     "unknown stop 'centrall'"},
    {"subway station without its city", "routes.tsv",
     replace_in("5\t", "| andrew |", "| bowdoin |"), "'bowdoin' has no row in stops.tsv"},
    {"point name too long", "points.tsv",
     replace_in("abbot hall\t", "abbot hall", "abbot hall abbot hall abbot hall"),
     "has 32 characters"},
    {"point name one over 30", "points.tsv",
     replace_in("museum of our natl heritage\t", "natl", "national"), "has 31 characters"},
    {"stop of a point too long", "points.tsv",
     replace_in("abbot hall\t", "\tmarblehead", "\t" + std::string(31, 'm')), "has 31 characters"},
    {"stop in a route too long", "routes.tsv",
     replace_in("5\t", "| andrew |", "| " + std::string(31, 'a') + " |"), "has 31 characters"},
    {"point named like a station", "points.tsv",
     replace_in("abbot hall\t", "abbot hall", "kenmore"), "'kenmore' has the name of a stop"},
    {"point named like a bus stop", "points.tsv",
     replace_in("abbot hall\t", "abbot hall", "dedham mall"),
     "'dedham mall' has the name of a stop"},
    {"two points asked alike", "points.tsv",
     [](std::string& t) {
       // The returned line is dropped on purpose. The fault is expected on the second of the two
       // points, the row that repeats a question already taken.
       replace_in("abbot hall\t", "abbot hall", "durgin park")(t);
       return replace_in("acorn street\t", "acorn street", "durgin park annex")(t);
     },
     "'durgin park annex' is asked as 'original Durgin Park', like 'durgin park' on line"},
    {"strawb point at another stop", "points.tsv",
     replace_in("strawberries records\t", "hynes convention ctr/ica", "copley"),
     "always answered 'hynes convention ctr/ica' by the quiz, so its stop 'copley'"},
    {"paul rev point at another stop", "points.tsv",
     replace_in("paul revere house\t", "\thaymarket", "\tstate"),
     "always answered 'haymarket' by the quiz, so its stop 'state'"},
    {"stop name too long", "stops.tsv",
     replace_in("admirals hill\t", "admirals hill", std::string(31, 'a')), "has 31 characters"},
    {"one pair too many", "commuter_rail.tsv",
     replace_in("C11\t", "| fairmount", "| fairmount | hyde park"), "more than 824"},
    {"one pair too few", "commuter_rail.tsv",
     [](std::string& t) {
       // Taking one stop from a rail line leaves 823 pairs. The shortage shows only at the end, so
       // the last line is expected.
       replace_in("C11\t", " | fairmount", "")(t);
       return line_count(t);
     },
     "only 823"},
    {"a point too few", "points.tsv", delete_row("abbot hall\t"), "261 points"},
    {"a route fact too many", "route_facts.tsv", append("999\t19:00\tnone\tno\t30\tunknown"),
     "187 routes"},
    {"more extra stops than slots", "stops.tsv", overfill_stops, "holds 384"},
    {"point at no stop of the data", "points.tsv",
     replace_in("abbot hall\t", "\tmarblehead", "\tnowhere"), "'nowhere' of 'abbot hall'"},
    {"duplicate extra stop", "stops.tsv", append("admirals hill\t1"), "listed twice"},
    {"duplicate point", "points.tsv", append("abbot hall\tmarblehead"), "listed twice"},
    {"duplicate route", "routes.tsv", append("5\tcity point | andrew"),
     "route '5' is listed twice"},
    {"duplicate route fact", "route_facts.tsv", append("5\t23:00\t22:30\tyes\t30\tunknown"),
     "route '5' is listed twice"},
    {"stop twice on a route", "routes.tsv",
     replace_in("5\t", "| mccormack housing", "| city point"), "comes twice on route '5'"},
    {"bus route numbered C", "routes.tsv", replace_in("5\t", "5\t", "C5\t"), "begins with C"},
    {"bus route numbered c", "routes.tsv", replace_in("5\t", "5\t", "c5\t"), "begins with C"},
    {"rail line not numbered C", "commuter_rail.tsv", replace_in("C1\t", "C1\t", "R1\t"),
     "numbered C1 to C17"},
    {"rail line beyond C17", "commuter_rail.tsv", replace_in("C11\t", "C11\t", "C18\t"),
     "numbered C1 to C17"},
    {"route number over bus_no", "routes.tsv", replace_in("5\t", "5\t", "55555\t"),
     "bus_no holds at most 4"},
    {"route number over string3", "route_facts.tsv", replace_in("5\t", "5\t", "5555\t"),
     "route_number holds at most 3"},
    {"extra stop no route uses", "stops.tsv", append("zz unused stop\t1"), "used by no route"},
    {"upper-case point name", "points.tsv", replace_in("abbot hall\t", "abbot hall", "Abbot Hall"),
     "upper-case"},
    {"upper-case stop in a route", "routes.tsv", replace_in("5\t", "andrew", "Andrew"),
     "upper-case"},
    {"blank at the end of a name", "points.tsv",
     replace_in("abbot hall\t", "abbot hall\t", "abbot hall \t"), "begins or ends with a blank"},
    {"city code not a number", "stops.tsv", replace_in("admirals hill\t", "\t", "\tx"),
     "is not a whole number"},
    {"city code not in the table", "stops.tsv",
     [](std::string& t) {
       const int line = line_of(t, "alewife\t");
       // Puts a 2 in front of the code already there, so the field is still a whole number and
       // gets past that check to the lookup in the table.
       replace_in("alewife\t", "alewife\t", "alewife\t2")(t);
       return line;
     },
     "is not in cities.tsv"},
    {"bad time", "route_facts.tsv", replace_in("5\t", "\t23:00\t", "\t2300\t"), "not HH:MM"},
    {"time before the service day", "route_facts.tsv", replace_in("5\t", "\t23:00\t", "\t00:45\t"),
     "write 00:45 as 24:45"},
    {"bad header", "points.tsv",
     [](std::string& t) {
       t.replace(0, 4, "Name");
       return 1;
     },
     "header must be"},
    {"short row", "points.tsv", append("lonely point"), "expected 2"},
    {"configuration not 0/1", "config.tsv",
     [](std::string& t) {
       t.replace(t.size() - 2, 1, "2");
       return 2;
     },
     "outside 0 to 1"},
};

class BrokenData : public ::testing::TestWithParam<BrokenCase> {};

// Only read_data_set is called, so every fault in the table has to be found while reading, before
// a trailer is built. File, line and reason are compared separately.
TEST_P(BrokenData, IsRefusedWithFileLineAndReason) {
  const BrokenCase& c = GetParam();
  DataCopy d;
  std::string text = slurp(d.path / c.file);
  const int line = c.edit(text);
  spit(d.path / c.file, text);
  try {
    pack::read_data_set(d.path.string());
    FAIL() << c.what << ": accepted";
  } catch (const pack::DataError& e) {
    // Only the file name is compared, since the directory is a new temporary one each time.
    EXPECT_EQ(fs::path(e.file).filename(), c.file) << e.what();
    EXPECT_EQ(e.line, line) << e.what();
    EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenData, ::testing::ValuesIn(broken_cases), [](const auto& test) {
      // Test names may hold only letters, digits and underscores: "configuration not 0/1" becomes
      // "configuration_not_0_1". The cast keeps isalnum within its allowed range when char is
      // signed.
      std::string n = test.param.what;
      std::replace_if(
          n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
          '_');
      return n;
    });

TEST(PackerTool, BrokenDataExitsNonZeroNamesTheLineAndWritesNothing) {
  DataCopy d;
  std::string text = slurp(d.path / "routes.tsv");
  const int line = replace_in("5\t", "| andrew |", "| andrewz |")(text);
  spit(d.path / "routes.tsv", text);
  const fs::path out = d.path / "trailer.bin", err = d.path / "stderr.txt";
  // Goes through the shell for the redirection of standard error, which the last check reads.
  const std::string cmd = std::string(ZARNIP_PACKER) + " pack " + d.path.string() + " " +
                          out.string() + " 2>" + err.string();
  const int status = std::system(cmd.c_str());
  // The exit status has a meaning only if the process ended by itself, so this must hold before it
  // is taken out.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_NE(slurp(err).find("routes.tsv:" + std::to_string(line) + ": unknown stop 'andrewz'"),
            std::string::npos)
      << slurp(err);
}

// What the packer tool did with some arguments: its exit status (124 when it was still running
// after 10 s and was stopped) and what it wrote to standard error.
struct ToolRun {
  // Stays -1 when the tool could not be started. If it was ended by a signal, the raw wait status
  // remains here.
  int status = -1;
  std::string err;
};

// Starts the tool without a shell, so arguments with escape bytes or blanks arrive unchanged. The
// timeout command in front turns a hang into status 124.
ToolRun run_packer(const std::vector<std::string>& args, const fs::path& err_file) {
  std::vector<std::string> argv{"timeout", "10", ZARNIP_PACKER};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // The pointers refer to the strings in argv, which therefore must not change or grow from here
  // until the process is started.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Truncates the file at each run, so one error file can serve a whole loop of cases without old
  // messages in it.
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  ToolRun run;
  // The order matters: wait only if the start succeeded, and decode the status only after a normal
  // exit. waitpid first stores the raw value in the same field.
  if (posix_spawnp(&pid, "timeout", &actions, nullptr, cargv.data(), environ) == 0 &&
      waitpid(pid, &run.status, 0) == pid && WIFEXITED(run.status))
    run.status = WEXITSTATUS(run.status);
  posix_spawn_file_actions_destroy(&actions);
  run.err = slurp(err_file);
  return run;
}

// Inputs that are no regular file: refused at once with a message, nothing written.
TEST(PackerTool, ReadsRegularFilesOnlyAndNeverWaitsOnOne) {
  TempDir dir;
  const fs::path fifo = dir.path / "fifo", out = dir.path / "out", err = dir.path / "err";
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a tool
  // that simply opened it would run into the timeout.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string trailer = ZARNIP_TRAILER;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // The part of the path that the message must show, so that the user can tell which argument
    // was refused.
    const char* input;
  };
  const Case cases[] = {
      {"/dev/zero as the program", {"attach", "/dev/zero", trailer, out.string()}, "/dev/zero"},
      {"a FIFO as the trailer", {"attach", ZARNIP_PRISTINE, fifo.string(), out.string()}, "fifo"},
      {"/dev/zero to unpack", {"unpack", "/dev/zero", out.string()}, "/dev/zero"},
      {"a FIFO to unpack", {"unpack", fifo.string(), out.string()}, "fifo"},
      {"a directory to unpack", {"unpack", dir.path.string(), out.string()}, dir.path.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = run_packer(c.args, err);
    EXPECT_EQ(run.status, 1) << run.err;  // 124: it waited
    EXPECT_NE(run.err.find(c.input), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }

  // A data file that is a FIFO.
  DataCopy d;
  // The copy has to go first, because mkfifo fails on a name that exists.
  fs::remove(d.path / "points.tsv");
  ASSERT_EQ(mkfifo((d.path / "points.tsv").c_str(), 0600), 0);
  const ToolRun run = run_packer({"pack", d.path.string(), out.string()}, err);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("points.tsv: cannot read: not a regular file"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST(PackerTool, ReadsNoFileAboveItsBound) {
  TempDir dir;
  const fs::path big = dir.path / "big", out = dir.path / "out";
  {
    // The inner block closes the stream, so the file has its full size before unpack_command looks
    // at it.
    std::ofstream f(big, std::ios::binary);
    f.seekp(static_cast<std::streamoff>(pack::max_input_bytes));  // sparse: one byte over
    f.put('x');
  }
  try {
    pack::unpack_command(big.string(), out.string());
    ADD_FAILURE() << "a file above the bound was read";
  } catch (const pack::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot read: larger than 256 MiB"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(fs::exists(out));
}

// Escape bytes in a file's name or in its rows reach the terminal as text, never as bytes.
TEST(PackerTool, ShowsControlBytesInItsMessagesEscaped) {
  // The first sequence sets a terminal's window title and ends with the bell byte; the second
  // clears the screen. There is no slash in it, so it can also be part of a single file name.
  const std::string esc = "\x1b]0;owned\x07\x1b[2J";
  DataCopy d;
  std::string text = slurp(d.path / "points.tsv");
  replace_in("abbot hall\t", "abbot hall", "abbot" + esc + "hall")(text);
  spit(d.path / "points.tsv", text);
  const fs::path err = d.path / "err";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // The message must show each control byte as a backslash, an x and two upper-case hex digits,
    // with the printable rest unchanged.
    const char* shows;
  };
  const Case cases[] = {
      {"in a row",
       {"pack", d.path.string(), (d.path / "out").string()},
       "abbot\\x1B]0;owned\\x07\\x1B[2Jhall"},
      {"in a file name",
       {"unpack", (d.path / ("no" + esc + "such")).string(), (d.path / "o").string()},
       "no\\x1B]0;owned\\x07\\x1B[2Jsuch: cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = run_packer(c.args, err);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.shows), std::string::npos) << run.err;
    EXPECT_TRUE(std::none_of(run.err.begin(), run.err.end(),
                             [](char ch) {
                               // Where char is signed, bytes from 0x80 up would be negative and
                               // the comparison with 0x7F would miss them. Newline is the one
                               // control byte allowed.
                               const auto b = static_cast<unsigned char>(ch);
                               return (b < 0x20 && ch != '\n') || b >= 0x7F;
                             }))
        << "a raw control byte in: " << pack::shown(run.err);
  }
}

// A huge bad field is quoted by its head and its length, not whole.
TEST(PackerTool, CutsAHugeBadFieldAndSaysItsLength) {
  // 20 << 20 is 20971520 bytes, far too long for a field but below the 256 MiB bound, so the file
  // is read and the fault is found in the row.
  const std::string huge(20 << 20, 'x');
  struct Case {
    const char* what;
    const char* file;
    std::function<int(std::string&)> edit;
    std::string shows;
  };
  // The name is replaced whole, so its length is exactly 20971520. The city code keeps its own
  // digits after the x's, which makes it a little longer, so that text stops before the last
  // digit: with a one-digit code it is 20971521.
  const Case cases[] = {
      {"a name", "points.tsv", replace_in("abbot hall\t", "abbot hall", huge),
       "point name '" + huge.substr(0, pack::quoted_bytes) + "...' (20971520 bytes) has 20971520"},
      {"a number", "stops.tsv", replace_in("admirals hill\t", "\t", "\t" + huge),
       "city code '" + huge.substr(0, pack::quoted_bytes) + "...' (2097152"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy for each case, so the first edit cannot cause the fault seen in the second.
    DataCopy d;
    std::string text = slurp(d.path / c.file);
    c.edit(text);
    spit(d.path / c.file, text);
    const ToolRun run =
        run_packer({"pack", d.path.string(), (d.path / "out").string()}, d.path / "err");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.shows), std::string::npos) << run.err.substr(0, 300);
    // Bounds the whole message, so the long field cannot come out a second time after the
    // shortened quote.
    EXPECT_LT(run.err.size(), 400u) << run.err.substr(0, 300);
  }
  // A text of exactly quoted_bytes is still shown whole, without dots or a length; shortening may
  // begin only above that.
  EXPECT_EQ(pack::quoted(std::string(pack::quoted_bytes, 'a')),
            "'" + std::string(pack::quoted_bytes, 'a') + "'");
}

}  // namespace
