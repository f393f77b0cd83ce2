# The browser edition (the web preset; scripts/build-web.sh): the layers with the browser machine
# in place of the terminal, and src/browser/browser_main.cpp, compiled by Emscripten into zarnip.js and
# zarnip.wasm.
# ZARNIP_TRAILER names the packed trailer (made by a native build's zarnip_pack).
set(ZARNIP_TRAILER "" CACHE FILEPATH "The packed trailer the page ships")
# ON: only the functions that can be on the stack at a wait are instrumented (the link launcher
# works them out from a probe link); OFF: the toolchain's own -sASYNCIFY over everything it may
# reach, larger but free of anything that reads the toolchain's output.
option(ZARNIP_ASYNCIFY_LIST "Instrument only the functions a wait can be reached from" ON)
if(NOT EXISTS "${ZARNIP_TRAILER}")
  message(FATAL_ERROR "ZARNIP_TRAILER must name the packed trailer (scripts/build-web.sh makes it)")
endif()

# The layers as the native build has them, on the browser machine (src/browser/) in place of the
# terminal's.
add_executable(zarnip_web src/browser/browser_main.cpp)
target_link_libraries(zarnip_web PRIVATE zarnip_transit zarnip_quiz zarnip_browser)
zarnip_target_options(zarnip_web)
set_target_properties(zarnip_web PROPERTIES
  OUTPUT_NAME zarnip
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${ZARNIP_TRAILER};${CMAKE_SOURCE_DIR}/web/file_system.js;${CMAKE_SOURCE_DIR}/web/storage.js")
target_link_options(zarnip_web PRIVATE
  -fexceptions
  -Oz
  -flto
  -sMALLOC=emmalloc
  # The program's waits give the page back its event loop until a key or a timer (with
  # ZARNIP_ASYNCIFY_LIST, the link launcher names the functions to instrument).
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  # The program's memory starts at a megabyte and grows only if it asks: the tables, the
  # trailer's copies and the animations' screens take well under that. The stack is twice the
  # deepest the browser test's whole journey needs: it plays in 32 KB under the toolchain's
  # stack check (-sSTACK_OVERFLOW_CHECK=2), and stops at the start in 16 KB.
  -sINITIAL_MEMORY=1MB
  -sTOTAL_STACK=64KB
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/file_system.js"
  "SHELL:--post-js ${CMAKE_SOURCE_DIR}/web/storage.js"
  -sENVIRONMENT=web
  "SHELL:--embed-file ${ZARNIP_TRAILER}@/shipped/zarnip"
  # zarnip.js compressed; the names it shares with the page are written quoted, which keeps them.
  "SHELL:--closure 1")
# What the build and the browser test write stays in the build folder: the compressor and the
# test's packages, npm's cache, the browser's profile (HOME and the XDG folders point there).
find_program(ZARNIP_NPM npm REQUIRED)
set(ZARNIP_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
set(ZARNIP_TEST_ENV HOME=${ZARNIP_TEST_HOME} XDG_CONFIG_HOME=${ZARNIP_TEST_HOME}/config
    XDG_CACHE_HOME=${ZARNIP_TEST_HOME}/cache XDG_DATA_HOME=${ZARNIP_TEST_HOME}/data
    npm_config_cache=${ZARNIP_TEST_HOME}/npm-cache npm_config_update_notifier=false)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/closure-node ${CMAKE_BINARY_DIR}/test-node
     ${ZARNIP_TEST_HOME})
# Installs the npm packages that source_dir's lock file pins into dir (npm ci), once until the
# lock file changes; stamp marks it done.
function(zarnip_npm_ci stamp dir source_dir comment)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E copy ${source_dir}/package.json ${source_dir}/package-lock.json ${dir}
    COMMAND ${CMAKE_COMMAND} -E env ${ZARNIP_TEST_ENV}
            ${ZARNIP_NPM} ci --no-audit --no-fund --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${source_dir}/package.json ${source_dir}/package-lock.json
    COMMENT "${comment}")
endfunction()
# The compressor, as its lock file pins it.
zarnip_npm_ci(${CMAKE_BINARY_DIR}/npm-closure.stamp ${CMAKE_BINARY_DIR}/closure-node
              ${CMAKE_SOURCE_DIR}/web/closure
              "Installing the JavaScript compressor (npm ci in build-web/closure-node/)")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_target(zarnip_closure DEPENDS ${CMAKE_BINARY_DIR}/npm-closure.stamp)
add_dependencies(zarnip_web zarnip_closure)
set(ZARNIP_LINK_LAUNCHER ${CMAKE_COMMAND} -E env
    EM_CLOSURE_COMPILER=${CMAKE_BINARY_DIR}/closure-node/node_modules/.bin/google-closure-compiler)
if(ZARNIP_ASYNCIFY_LIST)
  list(APPEND ZARNIP_LINK_LAUNCHER ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/tools/asyncify_link.py)
  set_property(TARGET zarnip_web APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/web/tools/asyncify_link.py)
endif()
list(JOIN ZARNIP_LINK_LAUNCHER " " ZARNIP_LINK_LAUNCHER)
set_target_properties(zarnip_web PROPERTIES RULE_LAUNCH_LINK "${ZARNIP_LINK_LAUNCHER}")
# The optimizer once more over the instrumented program (MVP features, as the link makes it).
find_program(ZARNIP_WASM_OPT wasm-opt REQUIRED)
add_custom_command(TARGET zarnip_web POST_BUILD
  COMMAND ${ZARNIP_WASM_OPT} -Oz --converge --low-memory-unused --zero-filled-memory
    --mvp-features zarnip.wasm -o zarnip.wasm
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The site, a static folder to serve as it is (with the web preset: build-web/site): the page,
# its style sheet and scripts, the VGA font's glyphs (from console-data's default8x16), zarnip.js
# and zarnip.wasm, the manifest with its icons and the service worker.
find_program(ZARNIP_NODE node REQUIRED)
set(ZARNIP_FONT /usr/share/consolefonts/default8x16.psf.gz CACHE FILEPATH
    "The VGA font the page draws with (Debian's console-data)")
set(ZARNIP_SITE ${CMAKE_BINARY_DIR}/site)
set(ZARNIP_SITE_FILES
  ${CMAKE_SOURCE_DIR}/web/index.html
  ${CMAKE_SOURCE_DIR}/web/page.css
  ${CMAKE_SOURCE_DIR}/web/console-canvas.js
  ${CMAKE_SOURCE_DIR}/web/choice-panel.js
  ${CMAKE_SOURCE_DIR}/web/zarnip-page.js)
file(GLOB ZARNIP_ICONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/icons/*.png ${CMAKE_SOURCE_DIR}/icons/*.svg)
add_custom_command(
  OUTPUT ${ZARNIP_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZARNIP_SITE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARNIP_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${ZARNIP_SITE_FILES} $<TARGET_FILE:zarnip_web>
          $<TARGET_FILE_DIR:zarnip_web>/zarnip.wasm ${ZARNIP_SITE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/tools/make-font.py ${ZARNIP_SITE}/vga-font.js
          ${ZARNIP_FONT}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/tools/make-site.py ${ZARNIP_SITE} ${CMAKE_SOURCE_DIR}
  # Each file also gzip- and brotli-compressed, for the server to send as it is; and what the
  # site weighs so (build-web/site-sizes.json).
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/tools/precompress-site.py ${ZARNIP_SITE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/tools/site-sizes.py ${ZARNIP_SITE}
          ${CMAKE_BINARY_DIR}/site-sizes.json
  DEPENDS zarnip_web ${ZARNIP_SITE_FILES} ${ZARNIP_ICONS} ${ZARNIP_FONT}
          ${CMAKE_SOURCE_DIR}/web/tools/make-font.py ${CMAKE_SOURCE_DIR}/web/tools/make-site.py
          ${CMAKE_SOURCE_DIR}/web/sw.js
          ${CMAKE_SOURCE_DIR}/web/tools/precompress-site.py ${CMAKE_SOURCE_DIR}/web/tools/site-sizes.py
  COMMENT "Putting the site together in ${ZARNIP_SITE}")
add_custom_target(zarnip_site ALL DEPENDS ${ZARNIP_SITE}/index.html)
# The browser test's packages (playwright-core), which the site itself never needs: installed by
# the test run, ahead of the browser test.
zarnip_npm_ci(${CMAKE_BINARY_DIR}/npm-tests-web.stamp ${CMAKE_BINARY_DIR}/test-node
              ${CMAKE_SOURCE_DIR}/tests/web
              "Installing the browser test's packages (npm ci in build-web/test-node/)")
add_custom_target(zarnip_web_test_packages DEPENDS ${CMAKE_BINARY_DIR}/npm-tests-web.stamp)

# The browser test: the site played in each engine, side by side (they read build-web/site: the
# web preset). Chromium, with the figures, is the longest; an engine that is not installed is
# left out with a message (scripts/install-deps.sh web installs them all).
enable_testing()
find_program(ZARNIP_FIREFOX firefox-esr)
find_program(ZARNIP_WEBKIT_DRIVER WebKitWebDriver)
find_program(ZARNIP_XVFB Xvfb)
set(ZARNIP_WEB_ENGINES chromium)
set(ZARNIP_WEB_SECONDS_chromium 400)  # 150 s: every step of the page runs here
if(ZARNIP_FIREFOX)
  list(APPEND ZARNIP_WEB_ENGINES firefox)
else()
  message(STATUS "firefox-esr not found: the browser test leaves Firefox out")
endif()
if(ZARNIP_WEBKIT_DRIVER AND ZARNIP_XVFB)
  list(APPEND ZARNIP_WEB_ENGINES webkit)
else()
  message(STATUS "WebKitWebDriver or Xvfb not found: the browser test leaves WebKit out")
endif()
set(ZARNIP_WEB_SECONDS_firefox 200)  # 70 s
set(ZARNIP_WEB_SECONDS_webkit 200)  # 70 s
foreach(engine ${ZARNIP_WEB_ENGINES})
  add_test(NAME web.${engine} COMMAND ${ZARNIP_NODE} ${CMAKE_SOURCE_DIR}/tests/web/web_test.mjs ${engine}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  # The run's own watchdog ends it, naming the step, a little before ctest would.
  math(EXPR watchdog "${ZARNIP_WEB_SECONDS_${engine}} - 10")
  set_tests_properties(web.${engine} PROPERTIES TIMEOUT ${ZARNIP_WEB_SECONDS_${engine}} LABELS web
    FIXTURES_REQUIRED web_packages
    ENVIRONMENT "ZARNIP_TRAILER=${ZARNIP_TRAILER};ZARNIP_FONT=${ZARNIP_FONT};ZARNIP_WEB_SECONDS=${watchdog};${ZARNIP_TEST_ENV}")
endforeach()
add_test(NAME web.packages
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target zarnip_web_test_packages)
# npm ci from the registry on a fresh build folder, else nothing to do.
set_tests_properties(web.packages PROPERTIES LABELS web FIXTURES_SETUP web_packages TIMEOUT 180)
# The compressed files give back the site's files byte for byte.
add_test(NAME web.precompressed
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/tools/precompress-site.py --check
                 ${ZARNIP_SITE})
set_tests_properties(web.precompressed PROPERTIES LABELS web TIMEOUT 30)
# How the link finds the functions to instrument, on a small module.
add_test(NAME web.asyncify_list
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/web/asyncify_list_test.py)
set_tests_properties(web.asyncify_list PROPERTIES LABELS web TIMEOUT 30)
# The same site built with the toolchain's own -sASYNCIFY (ZARNIP_ASYNCIFY_LIST off, in
# build-web/plain-asyncify/) and played by the same browser test: should a toolchain change
# leave the launcher unable to read what it links, the plain build is still a site that plays.
if(ZARNIP_ASYNCIFY_LIST)
  set(ZARNIP_PLAIN_BUILD ${CMAKE_BINARY_DIR}/plain-asyncify)
  # The journey through every kind of wait: a question, the reward, the saver, the colour write
  # with its flush, the score box (the other steps try the page, not the waits).
  set(ZARNIP_PLAIN_STEPS "^(the page loads|a question of every kind|the screen saver|S N stores monochrome|Escape shows the score box)")
  add_test(NAME web.plain_asyncify_build
           COMMAND sh -c "\"$0\" -S \"$1\" -B \"$2\" -DCMAKE_TOOLCHAIN_FILE=\"$3\" -DCMAKE_BUILD_TYPE=Release -DZARNIP_TRAILER=\"$4\" -DZARNIP_ASYNCIFY_LIST=OFF >/dev/null && \"$0\" --build \"$2\" -j 4 --target zarnip_site"
                   ${CMAKE_COMMAND} ${CMAKE_SOURCE_DIR} ${ZARNIP_PLAIN_BUILD} ${CMAKE_TOOLCHAIN_FILE}
                   ${ZARNIP_TRAILER})
  set_tests_properties(web.plain_asyncify_build PROPERTIES TIMEOUT 300 LABELS web
                       FIXTURES_SETUP plain_asyncify_site ENVIRONMENT "NODE_PATH=/usr/share/nodejs")
  add_test(NAME web.plain_asyncify_plays COMMAND ${ZARNIP_NODE} ${CMAKE_SOURCE_DIR}/tests/web/web_test.mjs chromium
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(web.plain_asyncify_plays PROPERTIES TIMEOUT 240 LABELS web
                       FIXTURES_REQUIRED "web_packages;plain_asyncify_site"
                       ENVIRONMENT "ZARNIP_WEB_BUILD=${ZARNIP_PLAIN_BUILD};ZARNIP_TRAILER=${ZARNIP_TRAILER};ZARNIP_FONT=${ZARNIP_FONT};ZARNIP_WEB_SECONDS=230;ZARNIP_WEB_STEPS=${ZARNIP_PLAIN_STEPS};${ZARNIP_TEST_ENV}")
endif()
