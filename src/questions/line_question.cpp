#include "questions/line_question.h"

#include <array>
#include <string>

#include "questions/question_history.h"
#include "questions/text_routines.h"
#include "quiz/program.h"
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

// Tries the line question about a stop of rnd_line; false when it is a repeat.
bool try_line_question(Program& p, Dispatch& d, uint8_t kind, const line_labels& colors,
                       int rnd_line) {
  Quiz& q = p.quiz;
  const Transit& t = p.transit;
  d.numberchoice = 3;
  const int length = t.lengthoflyne[rnd_line];
  const int first = first_asked_stop(rnd_line);
  if (length < first || length > 33) return false;  // no stop that may be asked
  int rnd_stop = 1 + Random(p, length);
  while (rnd_stop < first) rnd_stop = 1 + Random(p, length);
  const std::string& name = systm_name(t, rnd_line, rnd_stop);

  // Names are compared, so a stop asked before through another line is a repeat too.
  for (int k = 1; k <= answered_entries(q); ++k) {
    const history_record_type& h = q.HISTORY_ARRAY[k];
    if (h.question_type == kind && systm_name(t, h.line, h.stop) == name) return false;
  }

  d.question_string = "What line is " + cap(name) + " a stop on?";
  d.correct = static_cast<uint8_t>(1 + Random(p, 3));
  q.answers[d.correct] = colors[rnd_line];
  for (int s = 1; s <= 3; ++s) {
    if (!q.answers[s].empty()) continue;
    for (int draw = 1; draw <= 30; ++draw) {
      d.check = colors[1 + Random(p, 9)];
      const std::string f = family(d.check);
      if (f != family(q.answers[1]) && f != family(q.answers[2]) && f != family(q.answers[3])) {
        q.answers[s] = d.check;
        break;
      }
    }
  }

  // A wrong-looking label whose line also serves the stop counts as right.
  for (int m = 1; m <= 3; ++m) {
    if (m == d.correct) continue;
    for (int n = 1; n <= 8; ++n) {
      if (colors[n] != q.answers[m]) continue;
      if (on_line(t, n, name)) {
        if (q.secondcorrect == 0)
          q.secondcorrect = static_cast<uint8_t>(m);
        else if (q.thirdcorrect == 0)
          q.thirdcorrect = static_cast<uint8_t>(m);
      }
      break;
    }
  }

  *entry_being_made(q) = {kind, static_cast<int16_t>(rnd_line), static_cast<uint8_t>(rnd_stop)};
  return true;
}

// Tries the commuter-rail question about a drawn bus-stop record; false when it is a repeat
// or there is no record to draw.
bool try_commuter_question(Program& p, Dispatch& d, uint8_t kind) {
  Quiz& q = p.quiz;
  const Transit& t = p.transit;
  d.numberchoice = 2;
  const int records = loaded_bus_records(t);
  if (records == 0) return false;  // nothing to ask about: counts as a repeat
  const int cnt = 1 + Random(p, records);
  const bus_array_record& rec = (*t.bus_array)[cnt];

  for (int k = 1; k <= answered_entries(q); ++k) {
    const history_record_type& h = q.HISTORY_ARRAY[k];
    if (h.question_type == kind && h.line == rec.lyne && h.stop == rec.stop) return false;
  }

  const std::string name = get_name(p.transit, static_cast<int16_t>(cnt));
  d.question_string = "Is " + cap(name) + " a commuter" + " rail stop?";
  for (int a = 1; a <= 6; ++a) q.answers[a].clear();

  // The records of one stop stand together; any commuter-rail route among them makes it one.
  int start = cnt;
  while (start > 1 && get_name(p.transit, static_cast<int16_t>(start - 1)) == name) --start;
  bool found = false;
  for (int r = start; r <= records; ++r) {
    if (get_name(p.transit, static_cast<int16_t>(r)) != name) break;
    if (is_commuter_route((*t.bus_array)[r].bus_no)) {
      found = true;
      break;
    }
  }

  d.correct = found ? 1 : 2;
  q.answers[1] = "True ";
  q.answers[2] = "False ";
  // The entry names line 1, stop 1, not the record's stop.
  *entry_being_made(q) = {kind, 1, 1};
  return true;
}

}  // namespace

void ask_line(Program& p, Dispatch& d, uint8_t question_type, bool& nogood) {
  if (!entry_being_made(p.quiz) || !p.transit.systm) {
    nogood = true;
    return;
  }
  const line_labels colors = make_labels();
  d.numberchoice = 3;
  for (int attempt = 1; attempt <= 100; ++attempt) {
    for (int a = 1; a <= 3; ++a) p.quiz.answers[a].clear();
    int rnd_line;
    if (Random(p, 9) < 2)
      rnd_line = 1 + Random(p, 4);
    else if (Random(p, 4) == 0)
      rnd_line = commuter_rail;
    else
      rnd_line = 5 + Random(p, 5);
    const bool made = rnd_line == commuter_rail
                          ? try_commuter_question(p, d, question_type)
                          : try_line_question(p, d, question_type, colors, rnd_line);
    if (made) return;
  }
  nogood = true;
}
