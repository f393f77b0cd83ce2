#pragma once
#include <cstdint>

struct Program;
struct Dispatch;

// Which line a stop is on, or whether a stop is a commuter-rail stop.
void ask_line(Program& p, Dispatch& d, uint8_t question_type, bool& nogood);
