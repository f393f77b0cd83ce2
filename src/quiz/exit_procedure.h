#pragma once
// The exit procedure with the score box, the heap error handler and the conditional line end.
#include <cstdint>

struct Program;

void Myexit(Program& p);
int16_t HeapFunc(uint16_t Size);
void riteln(Program& p);
