# The browser edition (the web preset; scripts/build-web.sh): the layers with the browser machine
# in place of the terminal, and src/web_main.cpp, compiled by Emscripten into zarnip.js and
# zarnip.wasm.
# ZARNIP_TRAILER names the packed trailer (made by a native build's zarnip_pack).
set(ZARNIP_TRAILER "" CACHE FILEPATH "The packed trailer the page ships")
if(NOT EXISTS "${ZARNIP_TRAILER}")
  message(FATAL_ERROR "ZARNIP_TRAILER must name the packed trailer (scripts/build-web.sh makes it)")
endif()

# The layers as the native build has them, on the browser machine (src/console/CMakeLists.txt)
# in place of the terminal's.
add_executable(zarnip_web src/web_main.cpp)
target_link_libraries(zarnip_web PRIVATE zarnip_transit zarnip_quiz zarnip_browser)
zarnip_target_options(zarnip_web)
set_target_properties(zarnip_web PROPERTIES
  OUTPUT_NAME zarnip
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${ZARNIP_TRAILER};${CMAKE_SOURCE_DIR}/web/file_system.js")
target_link_options(zarnip_web PRIVATE
  -fexceptions
  -Oz
  -flto
  -sMALLOC=emmalloc
  # The program's waits give the page back its event loop until a key or a timer. Only the
  # functions that can be on the stack at a wait are instrumented: the link launcher works
  # them out from a first link of the same program and hands them to the real one.
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -lidbfs.js
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/file_system.js"
  -sENVIRONMENT=web
  "SHELL:--embed-file ${ZARNIP_TRAILER}@/shipped/zarnip"
  # zarnip.js compressed; the names the page shares with it are kept (web/closure/externs.js).
  "SHELL:--closure 1"
  "SHELL:--closure-args=--externs=${CMAKE_SOURCE_DIR}/web/closure/externs.js")
# The compressor, as its lock file pins it.
find_program(ZARNIP_NPM npm REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/npm-closure.stamp
  COMMAND ${ZARNIP_NPM} ci --no-audit --no-fund
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/npm-closure.stamp
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/web/closure
  DEPENDS ${CMAKE_SOURCE_DIR}/web/closure/package.json
          ${CMAKE_SOURCE_DIR}/web/closure/package-lock.json
  COMMENT "Installing the JavaScript compressor (npm ci in web/closure/)")
add_custom_target(zarnip_closure DEPENDS ${CMAKE_BINARY_DIR}/npm-closure.stamp)
add_dependencies(zarnip_web zarnip_closure)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set_target_properties(zarnip_web PROPERTIES RULE_LAUNCH_LINK
  "${CMAKE_COMMAND} -E env EM_CLOSURE_COMPILER=${CMAKE_SOURCE_DIR}/web/closure/node_modules/.bin/google-closure-compiler ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/asyncify_link.py")
set_property(TARGET zarnip_web APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/scripts/asyncify_link.py ${CMAKE_SOURCE_DIR}/web/closure/externs.js)
# The optimizer once more over the instrumented program (MVP features, as the link makes it).
find_program(ZARNIP_WASM_OPT wasm-opt REQUIRED)
add_custom_command(TARGET zarnip_web POST_BUILD
  COMMAND ${ZARNIP_WASM_OPT} -Oz --converge --low-memory-unused --zero-filled-memory
    --mvp-features zarnip.wasm -o zarnip.wasm
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The site, a static folder to serve as it is: the page, its script and theme, zarnip.js and
# zarnip.wasm, and the terminal widget's files (with the web preset: build-web/site).
find_program(ZARNIP_NPM npm REQUIRED)
find_program(ZARNIP_NODE node REQUIRED)
set(ZARNIP_SITE ${CMAKE_BINARY_DIR}/site)
set(ZARNIP_WIDGET ${CMAKE_SOURCE_DIR}/web/node_modules/@xterm/xterm)
# The widget and the test's own packages, as the lock files pin them.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/npm-web.stamp
  COMMAND ${ZARNIP_NPM} ci --no-audit --no-fund
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/npm-web.stamp
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/web
  DEPENDS ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json
  COMMENT "Installing the terminal widget (npm ci in web/)")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/npm-tests-web.stamp
  COMMAND ${ZARNIP_NPM} ci --no-audit --no-fund
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/npm-tests-web.stamp
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/web
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/package.json ${CMAKE_SOURCE_DIR}/tests/web/package-lock.json
  COMMENT "Installing the browser test's packages (npm ci in tests/web/)")
set(ZARNIP_SITE_FILES
  ${CMAKE_SOURCE_DIR}/web/index.html
  ${CMAKE_SOURCE_DIR}/web/zarnip-page.js
  ${CMAKE_SOURCE_DIR}/web/vga-theme.js)
add_custom_command(
  OUTPUT ${ZARNIP_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZARNIP_SITE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARNIP_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${ZARNIP_SITE_FILES} $<TARGET_FILE:zarnip_web>
          $<TARGET_FILE_DIR:zarnip_web>/zarnip.wasm ${ZARNIP_WIDGET}/lib/xterm.js
          ${ZARNIP_WIDGET}/css/xterm.css ${ZARNIP_SITE}
  # Each file also gzip- and brotli-compressed, for the server to send as it is; and what the
  # site weighs so (build-web/site-sizes.json).
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/precompress-site.py ${ZARNIP_SITE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/site-sizes.py ${ZARNIP_SITE}
          ${CMAKE_BINARY_DIR}/site-sizes.json
  DEPENDS zarnip_web ${ZARNIP_SITE_FILES} ${CMAKE_BINARY_DIR}/npm-web.stamp
          ${CMAKE_SOURCE_DIR}/scripts/precompress-site.py ${CMAKE_SOURCE_DIR}/scripts/site-sizes.py
  COMMENT "Putting the site together in ${ZARNIP_SITE}")
add_custom_target(zarnip_site ALL
  DEPENDS ${ZARNIP_SITE}/index.html ${CMAKE_BINARY_DIR}/npm-tests-web.stamp)

# The browser test: headless Chromium plays the site (it reads build-web/site: the web preset).
enable_testing()
add_test(NAME web.browser COMMAND ${ZARNIP_NODE} ${CMAKE_SOURCE_DIR}/tests/web/web_test.mjs
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(web.browser PROPERTIES TIMEOUT 240 LABELS web
                     ENVIRONMENT "ZARNIP_TRAILER=${ZARNIP_TRAILER}")
# The compressed files give back the site's files byte for byte.
add_test(NAME web.precompressed
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/precompress-site.py --check
                 ${ZARNIP_SITE})
set_tests_properties(web.precompressed PROPERTIES LABELS web)
# How the link finds the functions to instrument, on a small module.
add_test(NAME web.asyncify_list
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/web/asyncify_list_test.py)
set_tests_properties(web.asyncify_list PROPERTIES LABELS web)
