// A transit-level object that calls up into the quiz: linked with the transit layer alone, it
// must fail to link (tests/CMakeLists.txt, layers.upward_call_fails_to_link).
#include "quiz/exit_procedure.h"

void leave_from_the_tables(Program& p) { Myexit(p); }
