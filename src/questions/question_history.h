#pragma once
// What the generators share: the answered part of the history, the entry of the question being
// made, and the bus-stop records that are really loaded.
#include <algorithm>

#include "quiz/program.h"

// The number of answered entries that can be read (1..this), whatever the counter holds.
inline int answered_entries(const Quiz& q) {
  return std::clamp<int>(q.NO_QUESTIONS_ASKED, 0, static_cast<int>(q.HISTORY_ARRAY.size()) - 1);
}

// Entry NO_QUESTIONS_ASKED + 1, the question being made; null when the history has no room.
inline history_record_type* entry_being_made(Quiz& q) {
  const int k = q.NO_QUESTIONS_ASKED + 1;
  if (k < 1 || k >= static_cast<int>(q.HISTORY_ARRAY.size())) return nullptr;
  return &q.HISTORY_ARRAY[static_cast<size_t>(k)];
}

// The bus-stop records that can be drawn: 1..this (0 when none are loaded).
inline int loaded_bus_records(const Transit& t) {
  if (!t.bus_array) return 0;
  return std::clamp<int>(t.no_bus_records, 0, static_cast<int>(t.bus_array->size()) - 1);
}

// True if s begins with prefix (a shorter s never does).
inline bool begins_with(const std::string& s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
