#pragma once
// The bus-stop records of one stop. The records are sorted by stop name, so the records of one
// stop stand together: a run, one record for each route that serves the stop.
#include <functional>
#include <string>

#include "questions/history.h"
#include "transit/trailer_layout.h"
#include "transit/transit_state.h"

// The bus-stop records that can be drawn: 1..this (0 when none are loaded).
int loaded_bus_records(const Transit& t);

// True if a history entry names record rec: its line and its stop, of which the entry keeps
// only the low 8 bits, compared with the record's full stop.
inline bool entry_names_record(const history_record_type& e, const bus_array_record& rec) {
  return e.line == rec.lyne && e.stop == rec.stop;
}

// The stop-run walk: from record x down to the start of the run of records named `name`, then
// up over that run, calling visit(record) on each in order until it returns false. Record x
// itself is compared too, so a name that is not record x's own gives the run just above x,
// which is empty unless the next record has that name.
void walk_stop_run(Transit& t, int x, const std::string& name,
                   const std::function<bool(int record)>& visit);

// The first record named `name`, or 0 when no record has that name.
int first_record_named(Transit& t, const std::string& name);

// True if a record of the run named `name` around record x has a commuter-rail route.
bool has_commuter_route(Transit& t, int x, const std::string& name);
