/*
 * Hands each table of a data set to write_table with its schema, wrapping the config record as a
 * one-row table.
 */
#include "data_writer.h"

#include "tsv_schema.h"

namespace pack {

void write_data_set(const DataSet& d, const std::string& dir) {
  write_table(dir, routes_schema(), d.bus_routes);
  write_table(dir, rail_schema(), d.rail_lines);
  write_table(dir, stops_schema(), d.stops);
  write_table(dir, points_schema(), d.points);
  write_table(dir, facts_schema(), d.facts);
  write_table(dir, config_schema(), std::vector<ConfigRow>{{d.config, 0}});
}

}  // namespace pack
