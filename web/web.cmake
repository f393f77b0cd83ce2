# The browser edition (scripts/build-web.sh): the core library with the web platform in place of
# the terminal, and src/web_main.cpp, compiled by Emscripten into zarnip.js and zarnip.wasm.
# ZARNIP_TRAILER names the packed trailer (made by a native build's zarnip_pack).
set(ZARNIP_TRAILER "" CACHE FILEPATH "The packed trailer the page ships")
if(NOT EXISTS "${ZARNIP_TRAILER}")
  message(FATAL_ERROR "ZARNIP_TRAILER must name the packed trailer (scripts/build-web.sh makes it)")
endif()

# What talks to a real terminal (and its terminfo library) stays out: the page is the terminal.
list(REMOVE_ITEM ZARNIP_SOURCES ${CMAKE_SOURCE_DIR}/src/console/terminal.cpp
  ${CMAKE_SOURCE_DIR}/src/console/terminal_environment.cpp
  ${CMAKE_SOURCE_DIR}/src/console/terminal_io.cpp
  ${CMAKE_SOURCE_DIR}/src/console/terminal_signals.cpp)
# Every stop unwinds to main as an exception.
add_compile_options(-fexceptions)
add_library(zarnip_core STATIC ${ZARNIP_SOURCES})
target_include_directories(zarnip_core PUBLIC src ${CMAKE_BINARY_DIR}/generated)

add_executable(zarnip_web src/web_main.cpp)
target_link_libraries(zarnip_web PRIVATE zarnip_core)
set_target_properties(zarnip_web PROPERTIES
  OUTPUT_NAME zarnip
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${ZARNIP_TRAILER};${CMAKE_SOURCE_DIR}/web/file_system.js")
target_link_options(zarnip_web PRIVATE
  -fexceptions
  # The program's waits give the page back its event loop until a key or a timer.
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -lidbfs.js
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/file_system.js"
  -sENVIRONMENT=web
  "SHELL:--embed-file ${ZARNIP_TRAILER}@/shipped/zarnip")
