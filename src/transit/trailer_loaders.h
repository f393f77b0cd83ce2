#pragma once
// The start-up loads of the trailer's blocks. Each load opens its own handle on the executable,
// which closes when the load is done or a stop leaves it; only extra_bus_file stays open. While
// Transit::executable is open, the handles take its descriptor instead of opening the file.
struct Transit;

void load_points_index_key_to_array(Transit& t);
// Bus-stop records, bus times and city data, and the opening of extra_bus_file.
void load_route_data(Transit& t);
