#pragma once
// The quiz's start-up: everything that happens before the first question.
struct Program;

// The start-up environment: seed (the one given, or the clock's), checks, executable path,
// exit procedure, configuration and title card, network tables, trailer loads.
void Initvemo(Program& p);
