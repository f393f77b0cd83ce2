#include "questions/points_question.h"

#include <algorithm>
#include <array>
#include <string>

#include "questions/stop_records.h"
#include "questions/text_routines.h"
#include "transit/data_rules.h"
#include "transit/trailer_lookups.h"

namespace {

// True if two of the four choices are equal.
bool has_twin(const std::array<std::string, 5>& stop) {
  for (int a = 1; a <= 4; ++a)
    for (int b = a + 1; b <= 4; ++b)
      if (stop[a] == stop[b]) return true;
  return false;
}

// True if one of the four choices may not stand beside the right answer.
bool any_kept_out(const std::array<std::string, 5>& stop, std::string_view right) {
  for (int a = 1; a <= 4; ++a)
    if (data_rules::kept_out_beside(right, stop[a])) return true;
  return false;
}

}  // namespace

std::optional<Question> ask_points(Transit& t, const answered_history& h, Randomizer& rng,
                                   uint8_t question_type) {
  const int points =
      std::clamp<int>(t.number_points_interest, 0, static_cast<int>(t.pointkeyarray.size()) - 1);
  const int records = loaded_bus_records(t);
  if (points == 0 || records == 0) return std::nullopt;  // nothing to ask, or no wrong choices

  int x = 0;
  for (int attempt = 1; attempt <= 50 && x == 0; ++attempt) {
    const int drawn = 1 + Random(rng, points);
    if (!asked_before(h, question_type,
                      [&](const history_record_type& e) { return e.line == drawn; }))
      x = drawn;
  }
  if (x == 0) return std::nullopt;

  resetbrix(t);
  read_point(t, t.pointkeyarray[static_cast<size_t>(x)].logical_index);
  Question made;
  made.numberchoice = 4;
  const std::string poi_name(data_rules::asked_point_name(t.poi.newinfo));
  const std::string poi_stop = t.poi.stop;
  made.question_string = "What stop is the point of interest " + cap(poi_name) + " at?";

  made.correct = static_cast<uint8_t>(1 + Random(rng, 4));
  std::string right = poi_stop;
  // Places whose records name a stop that players would not look for.
  if (const std::string_view fixed = data_rules::fixed_point_stop(poi_name); !fixed.empty())
    right = fixed;

  std::array<std::string, 5> stop{};  // 1..4
  for (int attempt = 1; attempt <= 300; ++attempt) {
    for (int a = 1; a <= 4; ++a)
      stop[a] = get_name(t, static_cast<int16_t>(1 + Random(rng, records)));
    stop[made.correct] = right.substr(0, trailer::strbig_capacity);
    // Neighbouring stations would make two right answers: keep them apart.
    if (has_twin(stop) || any_kept_out(stop, right)) continue;
    for (int a = 1; a <= 4; ++a) made.answers[a] = stop[a];
    made.entry = {question_type, static_cast<int16_t>(x), 0};
    return made;
  }
  return std::nullopt;
}
