# Strips a linked program before anything is appended to it, keeping its debug information
# beside it in PROGRAM.debug, which the stripped program names (a GNU debuglink) for gdb.
#   cmake -DPROGRAM=... -DOBJCOPY=... -DSTRIP=... [-DKEEP=1] -P cmake/strip_program.cmake
# KEEP leaves the program as linked (the debug and sanitizer builds, whose reports want symbols).
if(KEEP)
  return()
endif()
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}")
  endif()
endfunction()
run(${OBJCOPY} --only-keep-debug ${PROGRAM} ${PROGRAM}.debug)
run(${STRIP} --remove-section=.comment --remove-section=.note ${PROGRAM})
run(${OBJCOPY} --add-gnu-debuglink=${PROGRAM}.debug ${PROGRAM})
