#include "questions/stop_records.h"

#include <algorithm>

#include "transit/trailer_lookups.h"

// The bus-stop records that can be drawn: 1..this (0 when none are loaded).
int loaded_bus_records(const Transit& t) {
  if (!t.bus_array) return 0;
  return std::clamp<int>(t.no_bus_records, 0, static_cast<int>(t.bus_array->size()) - 1);
}

// Down to the start of the run, then up over it until visit says stop.
void walk_stop_run(Transit& t, int x, const std::string& name,
                   const std::function<bool(int record)>& visit) {
  const int records = loaded_bus_records(t);
  int start = x;
  while (start >= 1 && get_name(t, static_cast<int16_t>(start)) == name) --start;
  ++start;
  for (int cnt = start; cnt <= records; ++cnt) {
    if (get_name(t, static_cast<int16_t>(cnt)) != name) break;
    if (!visit(cnt)) break;
  }
}

// A binary search over the sorted records: about ten names read, not one per record.
int first_record_named(Transit& t, const std::string& name) {
  const int records = loaded_bus_records(t);
  int low = 1, high = records + 1;  // the first record whose name is not below name
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (get_name(t, static_cast<int16_t>(mid)) < name)
      low = mid + 1;
    else
      high = mid;
  }
  return low <= records && get_name(t, static_cast<int16_t>(low)) == name ? low : 0;
}

// True if a record of the run named `name` around record x has a commuter-rail route.
bool has_commuter_route(Transit& t, int x, const std::string& name) {
  bool found = false;
  walk_stop_run(t, x, name, [&](int cnt) {
    found = is_commuter_route((*t.bus_array)[static_cast<size_t>(cnt)].bus_no);
    return !found;
  });
  return found;
}
