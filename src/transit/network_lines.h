#pragma once
// The eight lines of the rapid-transit network, each an ordered list of stop names: the one
// list that the quiz's tables and the packer both read.
#include <array>
#include <string_view>

constexpr int nolynes = 8;
constexpr int stop_slots = 33;  // stops a line may have

// Line n (1..8) is network_lines[n - 1]; its stops in travelling order, then empty slots.
extern const std::array<std::array<std::string_view, stop_slots>, nolynes> network_lines;

// The number of stops of line n (1..8): its slots up to the last named one.
int stops_on_line(int line);
