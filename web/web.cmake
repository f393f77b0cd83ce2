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
  # The program's waits give the page back its event loop until a key or a timer.
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -lidbfs.js
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/file_system.js"
  -sENVIRONMENT=web
  "SHELL:--embed-file ${ZARNIP_TRAILER}@/shipped/zarnip")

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
  DEPENDS zarnip_web ${ZARNIP_SITE_FILES} ${CMAKE_BINARY_DIR}/npm-web.stamp
  COMMENT "Putting the site together in ${ZARNIP_SITE}")
add_custom_target(zarnip_site ALL
  DEPENDS ${ZARNIP_SITE}/index.html ${CMAKE_BINARY_DIR}/npm-tests-web.stamp)

# The browser test: headless Chromium plays the site (it reads build-web/site: the web preset).
enable_testing()
add_test(NAME web.browser COMMAND ${ZARNIP_NODE} ${CMAKE_SOURCE_DIR}/tests/web/web_test.mjs
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(web.browser PROPERTIES TIMEOUT 240 LABELS web
                     ENVIRONMENT "ZARNIP_TRAILER=${ZARNIP_TRAILER}")
