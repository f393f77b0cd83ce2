# How every target of the project is compiled: warnings, warnings as errors, the sanitizers,
# libFuzzer's coverage, clang-tidy, the prefix maps and hardening, set per target by
# zarnip_target_options(<target>).
option(ZARNIP_WERROR "Treat compiler warnings as errors (CI builds with it)" OFF)
option(ZARNIP_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZARNIP_FUZZ "Build the libFuzzer targets (clang; implies the sanitizers)" OFF)
option(ZARNIP_STATIC_RUNTIME
  "Link the quiz and its launcher with the C++ runtime inside them (a faster start)" ON)
option(ZARNIP_TIDY "Run clang-tidy (.clang-tidy) on every file of src/ and tools/ as it compiles" OFF)

if(ZARNIP_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZARNIP_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
if(ZARNIP_TIDY)
  find_program(ZARNIP_CLANG_TIDY NAMES clang-tidy-14 clang-tidy REQUIRED)
endif()

# Options for one target. Libraries pass nothing on to their users: each target takes its own.
function(zarnip_target_options target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(ZARNIP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # Every stop unwinds to main as an exception, in the browser too; there the program is built
  # for size, and optimized as a whole at the link (web/web.cmake).
  if(EMSCRIPTEN)
    target_compile_options(${target} PRIVATE -fexceptions -Oz -flto)
  endif()
  if(ZARNIP_SANITIZE OR ZARNIP_FUZZ)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(ZARNIP_FUZZ)
    # Coverage everywhere, so that libFuzzer sees the paths through every layer.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  # Reproducible and hardened as Debian builds its packages: the debug information names no build
  # folder (sources map to ., the build to build/, the more specific map last; __FILE__ keeps
  # its path, which the tests use to find their files).
  if(NOT EMSCRIPTEN)
    # Optimized for size: the quiz waits on its player, never on its code, and -Os in place of
    # -O2 takes the stripped program from about 220 KB to 150 KB (the trailer not counted).
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-Os>)
    target_compile_options(${target} PRIVATE
      -fdebug-prefix-map=${PROJECT_SOURCE_DIR}=. -fdebug-prefix-map=${PROJECT_BINARY_DIR}=build
      -fstack-protector-strong $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
  endif()
  # The tests are checked by their own failures, not by clang-tidy.
  get_target_property(dir ${target} SOURCE_DIR)
  string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/tests/" in_tests)
  if(ZARNIP_TIDY AND NOT in_tests EQUAL 0)
    set_target_properties(${target} PROPERTIES CXX_CLANG_TIDY "${ZARNIP_CLANG_TIDY}")
  endif()
endfunction()

# The debug, sanitizer and fuzzing builds keep their programs' symbols, which their reports want;
# the others ship their programs stripped. (A generator expression: the configuration is known
# at build time.)
set(ZARNIP_KEEP_SYMBOLS $<OR:$<CONFIG:Debug>,$<BOOL:${ZARNIP_SANITIZE}>,$<BOOL:${ZARNIP_FUZZ}>>)

# Links a program with the C++ runtime inside it (ZARNIP_STATIC_RUNTIME). Loading and
# relocating the shared libstdc++, libgcc_s and libm was most of a start: exec to the first frame
# takes about 0.7 ms less (scripts/measure-startup.py), and the program keeps only the parts it
# uses (about 95 KB more). A build that wants the shared runtime (a distribution's, for its
# security updates) turns the option off. The sanitizers bring their own runtime and keep the
# shared one.
function(zarnip_static_runtime target)
  if(ZARNIP_STATIC_RUNTIME AND NOT EMSCRIPTEN AND NOT ZARNIP_SANITIZE AND NOT ZARNIP_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endif()
endfunction()

# Strips a linked program before anything is appended to it (cmake/strip_program.cmake), its
# debug information kept beside it; nothing where the build keeps symbols.
function(zarnip_strip target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOBJCOPY=${CMAKE_OBJCOPY}
            -DSTRIP=${CMAKE_STRIP} -DKEEP=${ZARNIP_KEEP_SYMBOLS}
            -P ${PROJECT_SOURCE_DIR}/cmake/strip_program.cmake
    COMMENT "Stripping $<TARGET_FILE:${target}>"
    VERBATIM)
endfunction()

# A libFuzzer target: the fuzzer's own main and its mutation engine.
function(zarnip_fuzzer target)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()
