#include "questions/points_question.h"

#include <array>
#include <string>

#include "questions/question_history.h"
#include "questions/text_routines.h"
#include "quiz/program.h"
#include "transit/trailer_lookups.h"

namespace {

// True if two of the four choices are equal.
bool has_twin(const std::array<std::string, 5>& stop) {
  for (int a = 1; a <= 4; ++a)
    for (int b = a + 1; b <= 4; ++b)
      if (stop[a] == stop[b]) return true;
  return false;
}

// True if one of the four choices begins with prefix.
bool any_begins_with(const std::array<std::string, 5>& stop, std::string_view prefix) {
  for (int a = 1; a <= 4; ++a)
    if (begins_with(stop[a], prefix)) return true;
  return false;
}

}  // namespace

void ask_points(Program& p, Dispatch& d, uint8_t question_type, bool& nogood) {
  Quiz& q = p.quiz;
  Transit& t = p.transit;
  const int points =
      std::clamp<int>(t.number_points_interest, 0, static_cast<int>(t.pointkeyarray.size()) - 1);
  const int records = loaded_bus_records(t);
  history_record_type* entry = entry_being_made(q);
  if (points == 0 || records == 0 || !entry) {  // nothing to ask about, or no wrong choices
    nogood = true;
    return;
  }

  int x = 0;
  for (int attempt = 1; attempt <= 50 && x == 0; ++attempt) {
    const int drawn = 1 + Random(p, points);
    bool repeat = false;
    for (int k = 1; k <= answered_entries(q) && !repeat; ++k)
      repeat =
          q.HISTORY_ARRAY[k].question_type == question_type && q.HISTORY_ARRAY[k].line == drawn;
    if (!repeat) x = drawn;
  }
  if (x == 0) {
    nogood = true;
    return;
  }

  resetbrix(p.transit);
  read_point(p.transit, t.pointkeyarray[x].logical_index);
  d.numberchoice = 4;
  std::string poi_name = t.poi.newinfo;
  const std::string poi_stop = t.poi.stop;
  if (begins_with(poi_name, "durgin park")) poi_name = "original Durgin Park";
  d.question_string = "What stop is the point of interest " + cap(poi_name) + " at?";

  d.correct = static_cast<uint8_t>(1 + Random(p, 4));
  for (int a = 1; a <= 4; ++a) q.answers[a].clear();
  std::string& right = q.answers[d.correct];
  right = poi_stop;
  // Places whose records name a stop that players would not look for.
  if (begins_with(poi_name, "strawb")) right = "hynes convention ctr/ica";
  if (begins_with(poi_name, "paul rev")) right = "haymarket";

  // Neighbouring stations would make two right answers: keep them apart.
  const bool near_prudential = begins_with(right, "hynes");
  const bool near_copley = begins_with(right, "arlin");
  std::array<std::string, 5> stop{};  // 1..4
  for (int attempt = 1; attempt <= 300; ++attempt) {
    for (int a = 1; a <= 4; ++a)
      stop[a] = get_name(p.transit, static_cast<int16_t>(1 + Random(p, records)));
    stop[d.correct] = right.substr(0, trailer::strbig_capacity);
    if (has_twin(stop)) continue;
    if (near_prudential && any_begins_with(stop, "prud")) continue;
    if (near_copley && any_begins_with(stop, "copl")) continue;
    for (int a = 1; a <= 4; ++a) q.answers[a] = stop[a];
    *entry = {question_type, static_cast<int16_t>(x), 0};
    return;
  }
  nogood = true;
}
