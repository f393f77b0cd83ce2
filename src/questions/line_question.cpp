#include "questions/line_question.h"

#include <array>
#include <string>

#include "questions/stop_records.h"
#include "questions/text_routines.h"
#include "transit/network_tables.h"
#include "transit/trailer_lookups.h"

namespace {

constexpr int commuter_rail = 9;  // the label with no line of its own

using line_labels = std::array<std::string, 10>;  // 1..9

// The nine choice labels: lines 1 to 8, then the commuter rail.
line_labels make_labels() {
  line_labels colors{};
  const char* const text[10] = {"",
                                "GREEN E Heath",
                                "GREEN B Boston College",
                                "GREEN C Cleveland Circle",
                                "GREEN D Riverside",
                                "RED",
                                "RED",
                                "ORANGE",
                                "BLUE",
                                "COMMUTER RAIL"};
  for (int n = 1; n <= 8; ++n) colors[n] = std::string(text[n]) + " LINE";
  colors[commuter_rail] = text[commuter_rail];
  return colors;
}

// The family of a label: its first four characters.
std::string family(const std::string& label) { return label.substr(0, 4); }

// The first stop a line may be asked about: the shared trunk of the Green branches is left out.
int first_asked_stop(int line) {
  if (line == 2 || line == 4) return 5;
  if (line == 3) return 3;
  return 1;
}

// True if name is a stop of line n.
bool on_line(const Transit& t, int n, const std::string& name) {
  for (int s = 1; s <= t.lengthoflyne[n]; ++s)
    if (systm_name(t, n, s) == name) return true;
  return false;
}

// True if a commuter-rail line stops at the stop called name: a record of it has such a route.
bool on_commuter_rail(Transit& t, const std::string& name) {
  const int first = first_record_named(t, name);
  return first != 0 && has_commuter_route(t, first, name);
}

// True if label stands for a line, or the commuter rail, that serves the stop called name.
bool label_serves(Transit& t, const line_labels& colors, const std::string& label,
                  const std::string& name) {
  if (label == colors[commuter_rail]) return on_commuter_rail(t, name);
  for (int n = 1; n <= 8; ++n)
    if (colors[n] == label) return on_line(t, n, name);  // the first line of that label
  return false;
}

// The line question about a stop of rnd_line; nothing when it is a repeat.
std::optional<Question> try_line_question(Transit& t, const answered_history& h, Randomizer& rng,
                                          uint8_t kind, const line_labels& colors, int rnd_line) {
  const int length = t.lengthoflyne[rnd_line];
  const int first = first_asked_stop(rnd_line);
  if (length < first || length > stop_slots) return std::nullopt;  // no stop that may be asked
  int rnd_stop = 1 + Random(rng, length);
  while (rnd_stop < first) rnd_stop = 1 + Random(rng, length);
  const std::string& name = systm_name(t, rnd_line, rnd_stop);

  // Names are compared, so a stop asked before through another line is a repeat too.
  if (asked_before(h, kind, [&](const history_record_type& e) {
        return systm_name(t, e.line, e.stop) == name;
      }))
    return std::nullopt;

  Question made;
  made.numberchoice = 3;
  made.question_string = "What line is " + cap(name) + " a stop on?";
  made.correct = static_cast<uint8_t>(1 + Random(rng, 3));
  auto& answers = made.answers;
  answers[made.correct] = colors[rnd_line];
  for (int s = 1; s <= 3; ++s) {
    if (!answers[s].empty()) continue;
    for (int draw = 1; draw <= 30; ++draw) {
      const std::string& check = colors[1 + Random(rng, 9)];
      const std::string f = family(check);
      if (f != family(answers[1]) && f != family(answers[2]) && f != family(answers[3])) {
        answers[s] = check;
        break;
      }
    }
  }

  // A wrong-looking label whose line, or the commuter rail, also serves the stop counts as right.
  for (int m = 1; m <= 3; ++m) {
    if (m == made.correct || !label_serves(t, colors, answers[m], name)) continue;
    if (made.secondcorrect == 0)
      made.secondcorrect = static_cast<uint8_t>(m);
    else if (made.thirdcorrect == 0)
      made.thirdcorrect = static_cast<uint8_t>(m);
  }

  made.entry = {kind, static_cast<int16_t>(rnd_line), static_cast<uint8_t>(rnd_stop)};
  return made;
}

// The commuter-rail question about a drawn bus-stop record; nothing when it is a repeat or
// there is no record to draw.
std::optional<Question> try_commuter_question(Transit& t, const answered_history& h,
                                              Randomizer& rng, uint8_t kind) {
  const int records = loaded_bus_records(t);
  if (records == 0) return std::nullopt;  // nothing to ask about: counts as a repeat
  const int cnt = 1 + Random(rng, records);
  const bus_array_record& rec = (*t.bus_array)[static_cast<size_t>(cnt)];
  if (asked_before(h, kind,
                   [&](const history_record_type& e) { return entry_names_record(e, rec); }))
    return std::nullopt;

  const std::string name = get_name(t, static_cast<int16_t>(cnt));
  Question made;
  made.numberchoice = 2;
  made.question_string = "Is " + cap(name) + " a commuter" + " rail stop?";
  // Any commuter-rail route among the records of the stop makes it one.
  made.correct = has_commuter_route(t, cnt, name) ? 1 : 2;
  made.answers[1] = "True ";
  made.answers[2] = "False ";
  // The entry names line 1, stop 1, not the record's stop.
  made.entry = {kind, 1, 1};
  return made;
}

}  // namespace

std::optional<Question> ask_line(Transit& t, const answered_history& h, Randomizer& rng,
                                 uint8_t question_type) {
  if (!t.systm) return std::nullopt;
  const line_labels colors = make_labels();
  for (int attempt = 1; attempt <= 100; ++attempt) {
    int rnd_line;
    if (Random(rng, 9) < 2)
      rnd_line = 1 + Random(rng, 4);
    else if (Random(rng, 4) == 0)
      rnd_line = commuter_rail;
    else
      rnd_line = 5 + Random(rng, 5);
    std::optional<Question> made =
        rnd_line == commuter_rail ? try_commuter_question(t, h, rng, question_type)
                                  : try_line_question(t, h, rng, question_type, colors, rnd_line);
    if (made) return made;
  }
  return std::nullopt;
}
