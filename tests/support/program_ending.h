#pragma once
// Running a call into the program until it stops: a stop or a fatal run-time error unwinds to
// main in the program, and to these helpers in a test.
#include <string>

#include "runtime/stop.h"

// The exit code the call stops the program with, or -1 when it returns. A fatal run-time error
// is no stop: it goes on to the caller.
template <typename F>
int stop_code(F&& call) {
  try {
    call();
  } catch (const ProgramStop& s) {
    return s.code;
  }
  return -1;
}

// How the call ended: "returned", "halt(N)" for a stop with exit code N, or "runtime error N".
template <typename F>
std::string ending(F&& call) {
  try {
    const int code = stop_code(call);
    return code < 0 ? "returned" : "halt(" + std::to_string(code) + ")";
  } catch (const RuntimeError& e) {
    return "runtime error " + std::to_string(e.number);
  }
}
