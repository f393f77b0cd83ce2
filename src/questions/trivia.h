#pragma once
// The twenty trivia statements and their generator.
#include <cstdint>

struct Program;
struct Quiz;
struct Dispatch;

void fill_trivia_table(Quiz& q);
void ask_other(Program& p, Dispatch& d, uint8_t question_type, bool& nogood);
