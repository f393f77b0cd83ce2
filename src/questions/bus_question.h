#pragma once
#include <cstdint>

struct Program;
struct Dispatch;

// Whether a stop is served by both the subway and a bus.
void ask_if_bus(Program& p, Dispatch& d, uint8_t question_type, bool& nogood);
