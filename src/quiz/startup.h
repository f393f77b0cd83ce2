#pragma once
struct Program;

// The start-up environment: seed, checks, executable path, exit procedure, configuration and
// title card, network tables, trailer loads.
void Initvemo(Program& p);
