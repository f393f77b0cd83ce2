#pragma once
// Names read from the tables and, one record at a time, from the executable's trailer.
#include <cstdint>
#include <string>
#include <string_view>

struct Transit;

// The stop name of bus-stop record local_index; extra stops are read from the executable.
std::string get_name(Transit& t, int16_t local_index);
// True if name (cut to 30 characters) is a stop of the network tables.
bool issubway(const Transit& t, std::string_view name);
// Opens brix on the executable at the start of the points block, or ends the program.
void resetbrix(Transit& t);
// Reads point record poi_record_number (from 1) through brix into t.poi.
void read_point(Transit& t, int16_t poi_record_number);
