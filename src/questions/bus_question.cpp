#include "questions/bus_question.h"

#include <array>
#include <string>
#include <string_view>

#include "questions/stop_records.h"
#include "questions/text_routines.h"
#include "transit/data_rules.h"
#include "transit/trailer_lookups.h"

namespace {

// True if the stop called name, reached through its record x, is served by both the subway
// and a bus: judged by every record of its run.
bool served_by_both(Transit& t, int x, const std::string& name) {
  const bus_array_record& rec = (*t.bus_array)[static_cast<size_t>(x)];
  bool found = false;               // a bus route serves the stop
  bool found2 = issubway(t, name);  // it is a subway stop
  // The B branch west of Kenmore runs in the street beside the buses.
  const bool b_branch_street = data_rules::runs_in_street(rec.lyne, rec.stop);
  walk_stop_run(t, x, name, [&](int cnt) {
    if (!is_commuter_route((*t.bus_array)[static_cast<size_t>(cnt)].bus_no)) found = true;
    if (b_branch_street || data_rules::is_always_both(name)) found = found2 = true;
    return !(found && found2);
  });
  return found && found2;
}

// A listed name is judged by its records as any stop is; its fixed answer stands only for a
// name that no record has.
bool listed_as_both(Transit& t, const data_rules::ListedStop& listed) {
  const std::string name(listed.name);
  const int first = first_record_named(t, name);
  return first == 0 ? listed.both : served_by_both(t, first, name);
}

}  // namespace

std::optional<Question> ask_if_bus(Transit& t, const answered_history& h, Randomizer& rng,
                                   uint8_t question_type) {
  const int records = loaded_bus_records(t);
  if (records == 0) return std::nullopt;  // no record to draw from
  for (int attempt = 1; attempt <= 50; ++attempt) {
    int x = 1 + Random(rng, records);
    const bus_array_record& rec = (*t.bus_array)[static_cast<size_t>(x)];
    if (asked_before(h, question_type,
                     [&](const history_record_type& e) { return entry_names_record(e, rec); }))
      continue;

    Question made;
    made.numberchoice = 2;
    std::string name = get_name(t, static_cast<int16_t>(x));
    Editstring(name);
    made.correct = served_by_both(t, x, name) ? 1 : 2;

    int k = 0;  // the list position of a list question, 0 for a question about record x
    if (Random(rng, 4) == 0) {
      const auto& listed = data_rules::listed_stops;
      k = 1 + Random(rng, static_cast<int>(listed.size()));
      name = listed[static_cast<size_t>(k - 1)].name;
      made.correct = listed_as_both(t, listed[static_cast<size_t>(k - 1)]) ? 1 : 2;
      x = k + 100;
    }

    made.answers[1] = "True";
    made.answers[2] = "False";
    made.question_string = cap(name) + " is  BOTH  a subway and bus stop?";
    if (k == 0)
      made.entry = {question_type, static_cast<int16_t>(rec.lyne),
                    static_cast<uint8_t>(rec.stop & 0xFF)};
    else
      made.entry = {question_type, static_cast<int16_t>(x), 0};  // matches no record's entry
    return made;
  }
  return std::nullopt;
}
