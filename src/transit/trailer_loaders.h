#pragma once
// The start-up loads of the trailer's blocks.
struct Program;

void load_points_index_key_to_array(Program& p);
// Bus-stop records, bus times and city data, and the opening of extra_bus_file.
void load_route_data(Program& p);
