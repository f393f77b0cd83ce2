// Whole seeded quizzes on the shipped data, played on the virtual platform: every question is
// checked against the data files themselves (GoogleTest's checks), the history rules across
// each game; the transcripts and the mix of kinds are what the games tool prints.
#include "full_games.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "questions/line_question.h"
#include "questions/text_routines.h"
#include "quiz/dispatcher.h"
#include "quiz/program.h"
#include "quiz/quiz_loop.h"
#include "screen_text.h"
#include "shipped_data.h"
#include "trailer_fixture.h"
#include "transit/network_tables.h"
#include "transit/trailer_loaders.h"
#include "virtual_platform.h"

namespace {

// ---------------------------------------------------------------- what the rules say

// The choice labels of the line question, 1..9.
const std::array<std::string, 10> labels = {"",
                                            "GREEN E Heath LINE",
                                            "GREEN B Boston College LINE",
                                            "GREEN C Cleveland Circle LINE",
                                            "GREEN D Riverside LINE",
                                            "RED LINE",
                                            "RED LINE",
                                            "ORANGE LINE",
                                            "BLUE LINE",
                                            "COMMUTER RAIL"};

// The stored names whose display form is `shown`.
std::vector<std::string> names_shown_as(const std::string& shown,
                                        const std::set<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names)
    if (cap(n) == shown) out.push_back(n);
  return out;
}

// Gives the part of s between a fixed head and tail, so "Is X a commuter rail stop?" yields "X".
// No match and an empty middle both give an empty string, which callers take as no match. The
// length test comes first so that head and tail cannot overlap and the subtraction inside compare
// cannot wrap below zero.
std::string between(const std::string& s, const std::string& head, const std::string& tail) {
  if (s.size() < head.size() + tail.size() || s.compare(0, head.size(), head) != 0 ||
      s.compare(s.size() - tail.size(), tail.size(), tail) != 0)
    return {};
  return s.substr(head.size(), s.size() - head.size() - tail.size());
}

// ---------------------------------------------------------------- one game

enum Kind {
  // The values index kind_names and Totals::shown, and the last one, kinds, is their length (6). A
  // new kind goes before it, with its name at the same place in kind_names.
  line_kind,
  commuter_kind,
  bus_record_kind,
  bus_list_kind,
  point_kind,
  trivia_kind,
  kinds
};
const char* const kind_names[kinds] = {"line",
                                       "commuter rail",
                                       "subway-and-bus (record)",
                                       "subway-and-bus (list)",
                                       "point of interest",
                                       "trivia"};

// A copy of one question, taken while it is on the screen because the quiz state changes as the
// game goes on. observe() and its check functions fill it, the key hook in play() adds typed, and
// check_repeats() and write_transcript() read it after the game.
struct Seen {
  Kind kind;
  std::string question;  // as on the screen
  std::string name;      // the stored name asked about (line, commuter, bus)
  history_record_type entry;
  int numchoice;
  // Choices sit at 1..numchoice, matching the digit typed for them; slot 0 is not used.
  std::array<std::string, 7> answers;
  std::set<int> accepted;
  std::set<int> true_by_data;  // the choices the data make true (trivia: the accepted ones)
  int correct;
  int typed = 0;  // the digit the player typed
};

// Shared by reference between the games of one report, so each game adds to the sums and none
// resets them.
struct Totals {
  std::array<long, kinds> shown{};
  // Shifted by one: slot 0 counts kind 1 and slot 3 counts kind 4.
  std::array<long, 4> draws{};         // dispatcher draws by kind 1..4
  std::array<long, 10> line_labels{};  // line questions by label, 9 = commuter rail
  long questions = 0, games = 0, right = 0, empty_slots = 0;
  long wrong_but_true = 0;  // questions where a choice marked wrong is true by the data
  std::map<std::string, std::set<std::string>> looks_wrong;  // report -> example questions
};

// Plays one seeded quiz from start to end. It holds references to the executable bytes and the
// totals, so both must outlive it. Call play() once, then write_transcript(), which prints what
// play() collected in seen.
struct Game {
  const std::vector<uint8_t>& exe_bytes;
  uint32_t seed;
  Totals& totals;
  const Tables& tab = tables();
  const DataFiles& data = data_files();
  std::set<std::string> all_names;  // every stop name the data or the tables know

  Program p;
  VirtualPlatform v;
  std::vector<Seen> seen;
  int typed_right = 0;

  Game(const std::vector<uint8_t>& bytes, uint32_t s, Totals& t)
      : exe_bytes(bytes), seed(s), totals(t) {
    // The tables are added to the data's stops because a table stop may be missing from the data
    // files, and its name must still be found from its display form. Stops count from 1 up to the
    // length of each line.
    all_names = data.stops;
    for (int n = 1; n <= 8; ++n)
      for (int k = 1; k <= tab.t.lengthoflyne[n]; ++k) all_names.insert(systm_name(tab.t, n, k));
  }

  std::string screen_text(int row, int from) const {
    return trimmed_screen_text(p.console.total_SCREEN, row, from);
  }

  void looks_wrong(const std::string& why, const std::string& question) {
    // Indexing creates the entry, so a reason is listed from its first report on. The set drops
    // repeated questions, so the three places go to different examples.
    auto& examples = totals.looks_wrong[why];
    if (examples.size() < 3) examples.insert(question);
  }

  std::string rows_of(const std::map<std::string, std::vector<Row>>& at, const std::string& stop) {
    std::string s;
    auto it = at.find(stop);
    if (it == at.end()) return "no rows";
    for (const Row& r : it->second)
      s += r.file + ":" + std::to_string(r.line) + " (" + r.text + ") ";
    return s;
  }

  // The one stored name of the question; a failure if the display form is not one name's.
  std::string stored_name(const std::string& shown, const std::string& question) {
    // The expectation does not end the function: with several matches the first in sorted order is
    // returned, with none an empty string, and the caller's checks go on with that name.
    const auto names = names_shown_as(shown, all_names);
    EXPECT_EQ(names.size(), 1u) << "no single stored name for '" << shown << "' in: " << question;
    return names.empty() ? std::string() : names.front();
  }

  // Reads the question on the screen and checks it against the data files.
  Seen observe() {
    Quiz& q = p.quiz;
    Seen s;
    s.question = screen_text(19, 2);
    // The question on the screen is not yet in NO_QUESTIONS_ASKED, so its entry is one further on:
    // during the first question the count is 0 and the entry is at 1.
    s.entry = q.HISTORY_ARRAY[q.NO_QUESTIONS_ASKED + 1];
    s.numchoice = q.numchoice;
    s.answers = q.answers;
    s.correct = q.correct;
    // Zero means that there is no second or third right answer. The set also merges equal keys, so
    // its size is the number of different digits that count as right.
    for (int a : {q.correct, q.secondcorrect, q.thirdcorrect})
      if (a != 0) s.accepted.insert(a);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", question " +
                 std::to_string(q.NO_QUESTIONS_ASKED + 1) + ": " + s.question);
    EXPECT_GE(q.correct, 1);
    EXPECT_LE(q.correct, q.numchoice);
    for (int a = 1; a <= q.numchoice; ++a) {  // the screen row reads without trailing blanks
      const std::string want =
          std::string(1, static_cast<char>('0' + a)) + "  " + cap(q.answers[a]);
      // Choice a stands on row 20 + a from column 10, so choice 2 is read from row 22. The wanted
      // text starts with a digit, so the search for the last non-blank always finds something and
      // the substr length is valid.
      EXPECT_EQ(screen_text(20 + a, 10), want.substr(0, want.find_last_not_of(' ') + 1));
    }

    std::string shown;
    // The kind is worked out from the wording alone, and the check function then compares it with
    // the history entry. A question that fits none of the four patterns falls through to trivia,
    // where the type must be 4, so a misspelt line question is reported there.
    if (!(shown = between(s.question, "What line is ", " a stop on?")).empty()) {
      s.kind = line_kind;
      check_line(s, shown);
    } else if (!(shown = between(s.question, "Is ", " a commuter rail stop?")).empty()) {
      s.kind = commuter_kind;
      check_commuter(s, shown);
    } else if (!(shown = between(s.question, "", " is  BOTH  a subway and bus stop?")).empty()) {
      // Questions from the fixed list are stored as 100 plus their place in it, so an entry line
      // of 107 is list item 7; lower values belong to a bus-stop record.
      s.kind = s.entry.line > 100 ? bus_list_kind : bus_record_kind;
      check_bus(s, shown);
    } else if (!(shown = between(s.question, "What stop is the point of interest ", " at?"))
                    .empty()) {
      s.kind = point_kind;
      check_point(s, shown);
    } else {
      s.kind = trivia_kind;
      EXPECT_EQ(s.entry.question_type, 4);
      s.true_by_data = s.accepted;  // the statements are not in data/
    }
    return s;
  }

  // The check functions return void and fill the Seen through a reference because ASSERT_ macros
  // leave the function with a plain return. After such a failure the remaining fields keep what
  // they had.
  void check_line(Seen& s, const std::string& shown) {
    s.name = stored_name(shown, s.question);
    EXPECT_EQ(s.entry.question_type, 1);
    EXPECT_EQ(s.numchoice, 3);
    // These two bounds must hold before the line number is used as an index into the tables and
    // labels.
    ASSERT_GE(s.entry.line, 1);
    ASSERT_LE(s.entry.line, 8);
    EXPECT_EQ(systm_name(tab.t, s.entry.line, s.entry.stop), s.name);
    if (s.entry.line == 2 || s.entry.line == 4) {
      EXPECT_GT(s.entry.stop, 4);
    }
    if (s.entry.line == 3) {
      EXPECT_GT(s.entry.stop, 2);
    }
    // A family is the first four characters of a label: the four GREEN labels all give "GREE" and
    // both RED ones "RED ", so a question may offer at most one of each colour.
    std::set<std::string> families;
    std::set<int> right;
    for (int m = 1; m <= 3; ++m) {
      const std::string& a = s.answers[m];
      if (a.empty()) {  // a slot no draw could fill
        totals.empty_slots++;
        continue;
      }
      bool label = false;
      for (int n = 1; n <= 9; ++n) {
        if (labels[n] != a) continue;
        label = true;
        // A label is right when a line that carries it serves the stop (RED: either branch),
        // COMMUTER RAIL when a commuter-rail line stops there.
        if (n <= 8 ? tab.on_line(n, s.name) : data.rail_at.count(s.name) > 0) right.insert(m);
      }
      EXPECT_TRUE(label) << "choice " << m << " '" << a << "' is no label";
      EXPECT_TRUE(families.insert(a.substr(0, 4)).second)
          << "two choices of family " << a.substr(0, 4);
    }
    s.true_by_data = right;
    EXPECT_EQ(s.accepted, right) << "the accepted keys are not the lines that serve " << s.name
                                 << ": " << rows_of(data.rail_at, s.name);
    // Other accepted keys may name further lines through the stop, but the main one must carry the
    // label of the line stored in the history.
    EXPECT_EQ(s.answers[s.correct], labels[s.entry.line]);
    totals.line_labels[static_cast<size_t>(s.entry.line)]++;
  }

  void check_commuter(Seen& s, const std::string& shown) {
    s.name = stored_name(shown, s.question);
    EXPECT_EQ(s.entry.question_type, 1);
    EXPECT_EQ(s.entry.line, 1);
    EXPECT_EQ(s.entry.stop, 1);
    EXPECT_EQ(s.numchoice, 2);
    // The trailing blank belongs to the expected text here, while the subway-and-bus question has
    // "True" and "False" without it.
    EXPECT_EQ(s.answers[1], "True ");
    EXPECT_EQ(s.answers[2], "False ");
    const bool rail = data.rail_at.count(s.name) > 0;
    s.true_by_data = {rail ? 1 : 2};
    EXPECT_EQ(s.accepted, std::set<int>{rail ? 1 : 2})
        << s.name << ": " << rows_of(data.rail_at, s.name);
    totals.line_labels[9]++;
  }

  void check_bus(Seen& s, const std::string& shown) {
    EXPECT_EQ(s.entry.question_type, 2);
    EXPECT_EQ(s.numchoice, 2);
    EXPECT_EQ(s.answers[1], "True");
    EXPECT_EQ(s.answers[2], "False");
    // Holds what the data files say, apart from the answer the quiz accepts. The two can differ
    // through fixed rules or fixed answers; that is reported by looks_wrong() and is not a test
    // failure.
    bool truly_both;
    if (s.kind == bus_list_kind) {
      const int k = s.entry.line - 100;
      // Keeps k within the list before it is used as an index below.
      ASSERT_GE(k, 1);
      ASSERT_LE(k, 18);
      EXPECT_EQ(s.entry.stop, 0);
      s.name = listed[static_cast<size_t>(k)];
      EXPECT_EQ(cap(s.name), shown);
      // Judged as a stop when records have the name, else by its fixed answer.
      const bool both =
          has_routes(data, s.name) ? rules_say_both(data, s.name) : listed_fixed_both(k);
      EXPECT_EQ(s.accepted, std::set<int>{both ? 1 : 2})
          << s.name << ": " << rows_of(data.bus_at, s.name) << rows_of(data.rail_at, s.name);
      truly_both = data_says_both(data, s.name);
    } else {
      s.name = stored_name(shown, s.question);
      const bool subway = tab.subway(s.name);
      const bool bus = data.bus_at.count(s.name) > 0;
      const bool rule = tab.b_branch_street(s.name) || always_both.count(s.name) > 0;
      EXPECT_EQ(s.accepted, std::set<int>{(subway && bus) || rule ? 1 : 2})
          << s.name << ": " << rows_of(data.bus_at, s.name) << rows_of(data.rail_at, s.name);
      truly_both = subway && bus;
      if (rule && !truly_both)
        looks_wrong("True by a fixed rule, though the data has no bus route there: " + s.name +
                        " (" + rows_of(data.bus_at, s.name) + ")",
                    s.question);
    }
    // Choice 1 is True and choice 2 is False, as checked above.
    s.true_by_data = {truly_both ? 1 : 2};
    const bool said_both = s.accepted.count(1) > 0;
    if (s.kind == bus_list_kind && said_both != truly_both)
      looks_wrong(std::string("listed name answered ") + (said_both ? "True" : "False") +
                      " against the routes: " + s.name + " (" + rows_of(data.bus_at, s.name) + ")",
                  s.question);
  }

  void check_point(Seen& s, const std::string& shown) {
    EXPECT_EQ(s.entry.question_type, 3);
    EXPECT_EQ(s.entry.stop, 0);
    EXPECT_EQ(s.numchoice, 4);
    // The point's rows, by the display form of their names.
    std::set<std::string> right_stops;
    // Row numbers index both data.points and data.point_lines, so a report can name the line of
    // the file.
    std::vector<size_t> rows;
    for (size_t r = 0; r < data.points.size(); ++r) {
      const std::string_view asked = data_rules::asked_point_name(data.points[r].first);
      if (cap(asked) != shown) continue;
      // An empty result means that no fixed stop replaces the one in the row. The stop is then cut
      // to 30 characters before it is compared with the answers, so a name of 35 characters
      // matches on its first 30.
      const std::string_view fixed = data_rules::fixed_point_stop(asked);
      const std::string stop(fixed.empty() ? std::string_view(data.points[r].second) : fixed);
      right_stops.insert(stop.substr(0, 30));
      rows.push_back(r);
    }
    // The reports below use rows[0], so an unknown point has to end the check here.
    ASSERT_FALSE(rows.empty()) << "no point in points.tsv is shown as '" << shown << "'";
    if (right_stops.size() > 1)
      looks_wrong("points with one display name at different stops: points.tsv:" +
                      std::to_string(data.point_lines[rows[0]]) + " '" + shown + "'",
                  s.question);
    // Exactly one key must be right, since the code below dereferences the first element of the
    // set.
    ASSERT_EQ(s.accepted.size(), 1u);
    const std::string& right = s.answers[*s.accepted.begin()];
    EXPECT_TRUE(right_stops.count(right)) << "right answer '" << right << "'";
    std::set<std::string> distinct;
    for (int a = 1; a <= 4; ++a) {
      const std::string& c = s.answers[a];
      EXPECT_FALSE(c.empty() || c == " ") << "choice " << a;
      distinct.insert(c);
      // Done before the right choice is skipped, so that choice is recorded too. A wrong choice
      // that lands here makes play() count the question in wrong_but_true.
      if (right_stops.count(c)) s.true_by_data.insert(a);
      if (a == *s.accepted.begin()) continue;
      EXPECT_TRUE(all_names.count(c)) << "wrong choice '" << c << "' is no stop of the data";
      EXPECT_FALSE(data_rules::kept_out_beside(right, c)) << c << " beside " << right;
      if (right_stops.count(c))
        looks_wrong("a wrong choice is the stop of another row of the point", s.question);
    }
    EXPECT_EQ(distinct.size(), 4u);
    if (!all_names.count(right))
      looks_wrong("the point's stop is no stop of the routes or the tables: points.tsv:" +
                      std::to_string(data.point_lines[rows[0]]) + " '" +
                      data.points[rows[0]].first + "' at '" + data.points[rows[0]].second + "'",
                  s.question);
  }

  // The history rules across the game's answered questions.
  void check_repeats() {
    // Runs once the game is over, since it needs the questions in the order they were asked.
    std::set<std::string> line_names;
    bool commuter_before = false;
    std::set<std::pair<int, int>> bus_entries;
    std::set<int> points;
    for (size_t i = 0; i < seen.size(); ++i) {
      const Seen& s = seen[i];
      SCOPED_TRACE("seed " + std::to_string(seed) + ", question " + std::to_string(i + 1) + ": " +
                   s.question);
      if (s.kind == line_kind) {
        EXPECT_TRUE(line_names.insert(s.name).second) << "line question asked again";
        if (commuter_before) {
          EXPECT_NE(s.name, systm_name(tab.t, 1, 1));
        }
      } else if (s.kind == commuter_kind) {
        commuter_before = true;
      } else if (s.kind == bus_record_kind) {
        // Only a record whose stop is above 255 can meet its own entry again.
        const bool repeat = !bus_entries.insert({s.entry.line, s.entry.stop}).second;
        if (repeat) {
          EXPECT_EQ(s.entry.line, 9) << "subway-and-bus question asked again";
        }
      } else if (s.kind == point_kind) {
        EXPECT_TRUE(points.insert(s.entry.line).second) << "point asked again";
      }
    }
  }

  void play() {
    // The player has an engine of its own, so the number of keys it draws does not shift the
    // quiz's draws. Both depend on the seed alone, which makes a game repeatable.
    std::mt19937 engine(seed), player(seed * 7919u + 1u);
    bool after_blue_label = false;  // the next Random(12) draws a Blue Line stop
    p.console.platform = &v;
    v.exe_path = "";
    // The hooks capture locals of this function by reference, so they may be called only while
    // play() runs.
    p.rng.scripted = [&](int n) {
      const int value = std::uniform_int_distribution<int>(0, n - 1)(engine);
      // A draw of 12 picks the kind: 0-3 line, 4-5 subway-and-bus, 6-9 point, 10-11 trivia. The
      // draw for a Blue Line stop has the same range and must be left out, or it would distort the
      // mix.
      if (n == 12 && !after_blue_label)
        totals.draws[value < 4 ? 0 : value < 6 ? 1 : value < 10 ? 2 : 3]++;
      // Set after the count because it concerns the next draw; any other draw clears it.
      after_blue_label = n == 5 && value == 3;
      return value;
    };
    v.on_no_key = [&](VirtualPlatform& vp) {
      const int asked = p.quiz.NO_QUESTIONS_ASKED + 1;
      // A question is observed once: if the hook is called again before the count of questions
      // moves on, the last entry is used again.
      if (static_cast<int>(seen.size()) < asked) seen.push_back(observe());
      Seen& s = seen.back();
      int digit = s.correct;
      // One time in four the player picks a random choice, which may still be right. With
      // numchoice 3 the draw is 0..2 and the digit 1..3; the max keeps the range valid if
      // numchoice is 0.
      if (std::uniform_int_distribution<int>(0, 3)(player) == 0)
        digit = 1 + std::uniform_int_distribution<int>(0, std::max(s.numchoice, 1) - 1)(player);
      if (s.accepted.count(digit)) ++typed_right;
      s.typed = digit;
      vp.type_code(static_cast<uint8_t>('0' + digit), vp.now);
    };
    FixtureExecutable exe(exe_bytes);
    v.exe_path = exe.path();
    // The whole quiz runs inside this call, with the key hook observing and answering, so seen and
    // typed_right are complete once it returns.
    const int code = run_zarnip(p);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(p.quiz.NO_QUESTIONS_ASKED, 299) << "seed " << seed;
    EXPECT_EQ(seen.size(), 299u);
    // Compares the program's own score with the count kept by the player, which takes any accepted
    // key as right.
    EXPECT_EQ(p.quiz.no_correct, typed_right);
    check_repeats();
    totals.games++;
    totals.right += p.quiz.no_correct;
    for (const Seen& s : seen) {
      totals.shown[s.kind]++;
      totals.questions++;
      // The break makes this a count of questions, not of choices: two wrongly marked choices in
      // one question add one.
      for (int a = 1; a <= s.numchoice; ++a)
        if (!s.accepted.count(a) && s.true_by_data.count(a)) {
          totals.wrong_but_true++;
          looks_wrong("a choice marked wrong is true by the data", s.question);
          break;
        }
    }
    EXPECT_LE(std::count_if(seen.begin(), seen.end(),
                            [](const Seen& s) { return s.kind == trivia_kind; }),
              20);
  }

  // The game as a transcript, one line per question: what was asked, the choices, the keys
  // taken as right and the key typed; then the score. Two builds that play alike write the
  // same lines.
  void write_transcript(std::ostream& out) const {
    for (size_t i = 0; i < seen.size(); ++i) {
      const Seen& s = seen[i];
      out << "game " << seed << " question " << i + 1 << ": " << s.question;
      for (int a = 1; a <= s.numchoice; ++a) out << " | " << a << " " << s.answers[a];
      out << " | right";
      for (int a : s.accepted) out << " " << a;
      out << " | typed " << s.typed << "\n";
    }
    out << "game " << seed << " score " << p.quiz.no_correct << " of " << p.quiz.NO_QUESTIONS_ASKED
        << "\n";
  }
};

// Pads to a fixed width so that columns line up: 4 of 12 gives " 33.3%". A whole of zero gives
// 0.0% instead of a division by zero.
std::string percent(long part, long whole) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5.1f%%",
                whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
  return buf;
}

}  // namespace

// Plays games with seeds 1 to games and adds them up in one report. It uses GoogleTest checks, so
// it belongs inside a running test; transcript may be null. A fatal failure stops the series, and
// the report then covers the games played so far.
GamesReport play_seeded_games(int games, std::ostream* transcript) {
  GamesReport report;
  const auto bytes = shipped_executable();
  EXPECT_EQ(bytes.size(), 5u + static_cast<size_t>(trailer::trailer_size));
  Totals totals;
  for (int g = 1; g <= games; ++g) {
    Game game(bytes, static_cast<uint32_t>(g), totals);
    game.play();
    if (transcript) game.write_transcript(*transcript);
    if (::testing::Test::HasFatalFailure()) break;
  }

  std::ostringstream out;
  out << "question mix over " << totals.games << " games, " << totals.questions << " questions ("
      << totals.right << " answered right):\n";
  const long draws = totals.draws[0] + totals.draws[1] + totals.draws[2] + totals.draws[3];
  // Draws count what the dispatcher picked, while shown counts what reached the screen, so the two
  // shares need not agree.
  const char* const draw_names[4] = {"line (1-4)", "subway-and-bus (5-6)", "point (7-10)",
                                     "trivia (11-12)"};
  const int draw_odds[4] = {4, 2, 4, 2};
  for (int k = 0; k < 4; ++k)
    out << "  draws   " << draw_names[k] << ": " << totals.draws[k] << " = "
        << percent(totals.draws[k], draws) << " (odds " << percent(draw_odds[k], 12) << ")\n";
  for (int k = 0; k < kinds; ++k)
    out << "  shown   " << kind_names[k] << ": " << totals.shown[k] << " = "
        << percent(totals.shown[k], totals.questions) << "\n";
  long asked_line = 0;
  for (int n = 1; n <= 9; ++n) asked_line += totals.line_labels[n];
  // The odds add up to 1: 4/18 + 28/60 + 14/45. They hold for a draw with no history, so here they
  // are printed for comparison and not checked. To pass through percent() they are scaled to
  // millionths: 1/18 becomes 55555 of 1000000, shown as 5.6%.
  const double label_odds[10] = {0,        1 / 18.0, 1 / 18.0, 1 / 18.0, 1 / 18.0,
                                 7 / 60.0, 7 / 60.0, 7 / 60.0, 7 / 60.0, 14 / 45.0};
  for (int n = 1; n <= 9; ++n)
    out << "  label   " << labels[n]
        << (n == 5   ? " (Ashmont)"
            : n == 6 ? " (Braintree)"
                     : "")
        << ": " << totals.line_labels[n] << " = " << percent(totals.line_labels[n], asked_line)
        << " (odds of a draw " << percent(static_cast<long>(label_odds[n] * 1e6), 1000000) << ")\n";
  out << "  empty choice slots in line questions: " << totals.empty_slots << "\n";
  out << "questions where a choice marked wrong is true by the data: " << totals.wrong_but_true
      << "\n";
  out << "questions that look wrong because of the data:\n";
  for (const auto& [why, examples] : totals.looks_wrong) {
    out << "  " << why << "\n";
    for (const auto& e : examples) out << "      e.g. " << e << "\n";
  }
  report.games = totals.games;
  report.wrong_but_true = totals.wrong_but_true;
  report.text = out.str();
  return report;
}

// Makes calls line questions, each as the first of a quiz, and checks how often every label comes
// up. calls must be above zero, as the shares are divided by it.
std::string line_label_report(int calls) {
  FixtureExecutable exe(shipped_executable());
  Program p;
  load_shipped_routes(p, exe.path());
  EXPECT_GT(p.transit.no_bus_records, 0);
  // A fixed seed gives the same counts on each run, so the check below cannot pass on one run and
  // fail on the next.
  Randomize(p.rng, 12345);

  std::array<long, 10> count{};
  for (int i = 0; i < calls; ++i) {
    // Clears the keys of the question before, so that none is carried into the next one.
    p.quiz.correct = p.quiz.secondcorrect = p.quiz.thirdcorrect = 0;
    const std::optional<Question> made =
        ask_line(p.transit, answered(p.quiz.HISTORY_ARRAY, 0), p.rng, 1);
    EXPECT_TRUE(made.has_value());
    if (!made) break;
    take_question(p.quiz, *made);
    count[p.quiz.numchoice == 2 ? 9 : static_cast<size_t>(p.quiz.HISTORY_ARRAY[1].line)]++;
  }
  file_close(p.transit.extra_bus_file);
  const double odds[10] = {0,        1 / 18.0, 1 / 18.0, 1 / 18.0, 1 / 18.0,
                           7 / 60.0, 7 / 60.0, 7 / 60.0, 7 / 60.0, 14 / 45.0};
  std::ostringstream out;
  for (int n = 1; n <= 9; ++n) {
    const double seen = static_cast<double>(count[n]) / calls;
    // Standard deviation of a share over calls independent draws. For odds of 1/18 and 10000 calls
    // it is about 0.0023, so the limit of four deviations accepts shares from about 0.046 to
    // 0.065.
    const double sd = std::sqrt(odds[n] * (1 - odds[n]) / calls);
    out << "  label " << labels[n]
        << (n == 5   ? " (Ashmont)"
            : n == 6 ? " (Braintree)"
                     : "")
        << ": " << count[n] << " = " << percent(count[n], calls) << " (odds "
        << percent(static_cast<long>(odds[n] * 1e6), 1000000) << ")\n";
    EXPECT_NEAR(seen, odds[n], 4 * sd) << labels[n];
  }
  return "line question labels over " + std::to_string(calls) + " first attempts:\n" + out.str();
}
