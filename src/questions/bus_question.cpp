#include "questions/bus_question.h"

#include <array>
#include <string>

#include "questions/question_history.h"
#include "questions/text_routines.h"
#include "quiz/program.h"
#include "transit/trailer_lookups.h"

namespace {

struct listed_stop {
  const char* name;
  bool both;  // the right answer: True
};

// Stops asked by name in place of a drawn record, with their fixed answers (1..18).
constexpr std::array<listed_stop, 18> exception{{
    {"allston street", false},
    {"boston college", false},
    {"colburne", false},
    {"fordham rd", false},
    {"long avenue", false},
    {"mount hood", false},
    {"south street", false},
    {"summit", false},
    {"wallingford", false},
    {"warren", false},
    {"blandford street", true},
    {"babcock street", true},
    {"charles", false},
    {"government center", false},
    {"museum", false},
    {"pleasant", false},
    {"science park", false},
    {"state", false},
}};

// Stops that count as both a subway and a bus stop whatever their records say.
constexpr std::array<std::string_view, 5> always_both{"museum", "northeastern", "longwood avenuel",
                                                      "south huntington", "fenwood road"};

// True if name is one of the stops that always count as both.
bool is_always_both(const std::string& name) {
  for (std::string_view n : always_both)
    if (name == n) return true;
  return false;
}

}  // namespace

void ask_if_bus(Program& p, Dispatch& d, uint8_t question_type, bool& nogood) {
  Quiz& q = p.quiz;
  const Transit& t = p.transit;
  const int records = loaded_bus_records(t);
  history_record_type* entry = entry_being_made(q);
  if (records == 0 || !entry) {  // no record to draw from
    nogood = true;
    return;
  }
  d.numberchoice = 2;
  for (int attempt = 1; attempt <= 50; ++attempt) {
    int x = 1 + Random(p, records);
    const bus_array_record& rec = (*t.bus_array)[x];

    // The entry keeps only the low 8 bits of the stop, compared with the record's full stop.
    bool repeat = false;
    for (int k = 1; k <= answered_entries(q) && !repeat; ++k) {
      const history_record_type& h = q.HISTORY_ARRAY[k];
      repeat = h.question_type == question_type && h.line == rec.lyne && h.stop == rec.stop;
    }
    if (repeat) continue;

    bool found = false;   // a bus route serves the stop
    bool found2 = false;  // it is a subway stop
    std::string name = get_name(p.transit, static_cast<int16_t>(x));
    Editstring(name);
    if (issubway(p.transit, name)) found2 = true;

    int start = x;
    while (start >= 1 && get_name(p.transit, static_cast<int16_t>(start)) == name) --start;
    ++start;
    // The B branch west of Kenmore runs in the street beside the buses.
    const bool b_branch_street = rec.lyne == 2 && rec.stop >= 12 && rec.stop <= 28;
    for (int cnt = start; cnt <= records; ++cnt) {
      if (get_name(p.transit, static_cast<int16_t>(cnt)) != name) break;
      if (!is_commuter_route((*t.bus_array)[cnt].bus_no)) found = true;
      if (b_branch_street || is_always_both(name)) found = found2 = true;
      if (found && found2) break;
    }
    d.correct = (found && found2) ? 1 : 2;

    int k = 0;  // the list position of a list question, 0 for a question about record x
    if (Random(p, 4) == 0) {
      k = 1 + Random(p, 18);
      name = exception[k - 1].name;
      d.correct = exception[k - 1].both ? 1 : 2;
      x = k + 100;
    }

    q.answers[1] = "True";
    q.answers[2] = "False";
    d.question_string = cap(name) + " is  BOTH  a subway and bus stop?";
    if (k == 0)
      *entry = {question_type, static_cast<int16_t>(rec.lyne),
                static_cast<uint8_t>(rec.stop & 0xFF)};
    else
      *entry = {question_type, static_cast<int16_t>(x), 0};  // matches no record's entry
    return;
  }
  nogood = true;
}
