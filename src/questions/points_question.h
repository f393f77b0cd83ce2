#pragma once
#include <cstdint>

struct Program;
struct Dispatch;

// At which stop a point of interest lies.
void ask_points(Program& p, Dispatch& d, uint8_t question_type, bool& nogood);
