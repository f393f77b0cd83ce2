#pragma once
// Chooses, makes and shows one question.
#include "questions/question.h"

struct Program;
struct Quiz;

// Draws kinds at random until a generator makes a question, within the limits, takes it into
// the quiz and shows it; ends the quiz instead when the questions run out.
void ask_question(Program& p);
// Takes a made question into the quiz: its choices, right keys and history entry, and uses up
// the trivia statement it asks.
void take_question(Quiz& q, const Question& made);
