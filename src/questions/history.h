#pragma once
// The record of the questions asked in a run, as the generators read it.
#include <algorithm>
#include <array>
#include <cstdint>

struct history_record_type {
  uint8_t question_type = 0;  // the kind 1 to 4
  int16_t line = 0;
  uint8_t stop = 0;
};

using history_array = std::array<history_record_type, 301>;  // 1..300, slot 0 unused

// The answered questions: entries 1 to NO_QUESTIONS_ASKED of HISTORY_ARRAY.
struct answered_history {
  const history_array& HISTORY_ARRAY;
  int NO_QUESTIONS_ASKED;  // within the array
};

// The answered part of HISTORY_ARRAY, whatever the counter holds.
inline answered_history answered(const history_array& HISTORY_ARRAY, int NO_QUESTIONS_ASKED) {
  return {HISTORY_ARRAY,
          std::clamp(NO_QUESTIONS_ASKED, 0, static_cast<int>(HISTORY_ARRAY.size()) - 1)};
}

// The repeat scan: true if an answered question of kind question_type has an entry that
// matches(entry); entries of other kinds never count.
template <class Match>
bool asked_before(const answered_history& h, uint8_t question_type, Match matches) {
  for (int k = 1; k <= h.NO_QUESTIONS_ASKED; ++k) {
    const history_record_type& e = h.HISTORY_ARRAY[static_cast<size_t>(k)];
    if (e.question_type == question_type && matches(e)) return true;
  }
  return false;
}
