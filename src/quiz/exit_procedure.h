#pragma once
// The exit procedure with the score box.
struct Program;

// Replaces the quiz screen with the score box, closes the data files and hands the console back.
void Myexit(Program& p);
