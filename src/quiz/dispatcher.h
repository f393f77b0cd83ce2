#pragma once
// Chooses, makes and shows one question.
#include <cstdint>

struct Program;

void ask_question(Program& p, uint8_t& correct, uint8_t& numberchoice);
