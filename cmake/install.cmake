# The install: the launcher as `zarnip` on the PATH, the packed program beside it in libexec
# (installed as built: stripping it would cut off its trailer), the man page and the docs; and
# `cpack -G DEB`, which packs the same tree into a Debian package.
include(GNUInstallDirs)

set(ZARNIP_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/zarnip)
# The launcher finds the program relative to itself, so a staged or relocated tree works too.
file(RELATIVE_PATH ZARNIP_PROGRAM_FROM_BIN
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${ZARNIP_PROGRAM_DIR}/zarnip)

add_library(zarnip_user_copy STATIC tools/launcher/user_copy.cpp)
target_include_directories(zarnip_user_copy PUBLIC tools/launcher)
target_link_libraries(zarnip_user_copy PUBLIC zarnip_runtime PRIVATE zarnip_transit)
zarnip_target_options(zarnip_user_copy)
add_executable(zarnip_launcher tools/launcher/launcher_main.cpp)
target_link_libraries(zarnip_launcher PRIVATE zarnip_runtime zarnip_user_copy)
zarnip_target_options(zarnip_launcher)
target_compile_definitions(zarnip_launcher PRIVATE
  ZARNIP_PROGRAM_FROM_BIN="${ZARNIP_PROGRAM_FROM_BIN}")
set_target_properties(zarnip_launcher PROPERTIES
  OUTPUT_NAME zarnip RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/launcher)

install(TARGETS zarnip_launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${ZARNIP_PRISTINE} DESTINATION ${ZARNIP_PROGRAM_DIR})
configure_file(doc/zarnip.6.in ${CMAKE_BINARY_DIR}/zarnip.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zarnip.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES data/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME DATA.md)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs OPTIONAL)

set(CPACK_PACKAGE_NAME zarnip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard quiz about the Boston rapid-transit network")
set(CPACK_PACKAGE_CONTACT "Zarnip maintainers <zarnip@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES OFF)
include(CPack)
