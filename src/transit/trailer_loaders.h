#pragma once
// The start-up loads of the trailer's blocks.
struct Transit;

void load_points_index_key_to_array(Transit& t);
// Bus-stop records, bus times and city data, and the opening of extra_bus_file.
void load_route_data(Transit& t);
