# The install, laid out as Debian puts a game: the launcher as `zarnip` in games/, the packed
# program in libexec/zarnip/ (a private program, FHS 3.0), the compressed man page, the docs
# with the copyright file and the changelog, the desktop entry, its icons and the AppStream
# metadata. `cmake --build build --target deb` builds the Debian packages from debian/, which
# installs this same tree; `--target uninstall` removes what `cmake --install` put in place.
include(GNUInstallDirs)

set(ZARNIP_GAMES_DIR games)
set(ZARNIP_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/zarnip)
# The launcher finds the program relative to itself, so a staged or relocated tree works too.
file(RELATIVE_PATH ZARNIP_PROGRAM_FROM_BIN
     ${CMAKE_INSTALL_PREFIX}/${ZARNIP_GAMES_DIR} ${CMAKE_INSTALL_PREFIX}/${ZARNIP_PROGRAM_DIR}/zarnip)

add_library(zarnip_user_copy STATIC tools/launcher/user_copy.cpp)
target_include_directories(zarnip_user_copy PUBLIC tools/launcher)
target_link_libraries(zarnip_user_copy PUBLIC zarnip_runtime PRIVATE zarnip_transit)
zarnip_target_options(zarnip_user_copy)
add_executable(zarnip_launcher tools/launcher/launcher_main.cpp)
target_link_libraries(zarnip_launcher PRIVATE zarnip_runtime zarnip_user_copy)
zarnip_target_options(zarnip_launcher)
zarnip_static_runtime(zarnip_launcher)
target_compile_definitions(zarnip_launcher PRIVATE
  ZARNIP_PROGRAM_FROM_BIN="${ZARNIP_PROGRAM_FROM_BIN}")
set_target_properties(zarnip_launcher PROPERTIES
  OUTPUT_NAME zarnip RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/launcher)
# The launcher ships stripped as the program does, its debug information in launcher/zarnip.debug.
zarnip_strip(zarnip_launcher)

# The man page and the changelog go out compressed, with no name or time in the gzip header.
configure_file(doc/zarnip.6.in ${CMAKE_BINARY_DIR}/zarnip.6 @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/zarnip.6.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/zarnip.6
  DEPENDS ${CMAKE_BINARY_DIR}/zarnip.6
  VERBATIM)
# The changelog is the Debian package's, debian/changelog (made from CHANGELOG.md).
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/debian/changelog ${CMAKE_BINARY_DIR}/changelog
  COMMAND gzip -9n -f ${CMAKE_BINARY_DIR}/changelog
  DEPENDS debian/changelog
  VERBATIM)
add_custom_target(zarnip_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/zarnip.6.gz ${CMAKE_BINARY_DIR}/changelog.gz)

# Every folder the install puts files in. Before any file goes, the install notes those of them
# (and of their parents) that do not exist yet in install_folders*.txt beside the manifest, with
# DESTDIR, added to what earlier installs noted: the uninstall takes them away again when they
# are left empty, and leaves the folders that were there before.
set(ZARNIP_INSTALL_FOLDERS ${ZARNIP_GAMES_DIR} ${ZARNIP_PROGRAM_DIR} ${CMAKE_INSTALL_MANDIR}/man6
    ${CMAKE_INSTALL_DOCDIR}/docs ${CMAKE_INSTALL_DATADIR}/applications
    ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
file(GLOB ZARNIP_ICONS CONFIGURE_DEPENDS icons/zarnip-*.png)
foreach(icon ${ZARNIP_ICONS})
  string(REGEX REPLACE ".*zarnip-([0-9]+)\\.png$" "\\1" size ${icon})
  list(APPEND ZARNIP_INSTALL_FOLDERS ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(CODE "
  set(list \"${CMAKE_BINARY_DIR}/install_folders.txt\")
  if(CMAKE_INSTALL_COMPONENT)
    set(list \"${CMAKE_BINARY_DIR}/install_folders_\${CMAKE_INSTALL_COMPONENT}.txt\")
  endif()
  set(created \"\")
  if(EXISTS \"\${list}\")
    file(STRINGS \"\${list}\" created)
  endif()
  foreach(folder ${ZARNIP_INSTALL_FOLDERS})
    set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    while(NOT EXISTS \"\${path}\")
      list(APPEND created \"\${path}\")
      get_filename_component(path \"\${path}\" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES created)
  list(JOIN created \"\\n\" text)
  file(WRITE \"\${list}\" \"\${text}\")
")

install(TARGETS zarnip_launcher RUNTIME DESTINATION ${ZARNIP_GAMES_DIR})
install(PROGRAMS ${ZARNIP_PRISTINE} DESTINATION ${ZARNIP_PROGRAM_DIR})
install(FILES ${CMAKE_BINARY_DIR}/zarnip.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES data/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME DATA.md)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs OPTIONAL)
install(FILES packaging/zarnip.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/invalid.zarnip.zarnip.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES icons/zarnip.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Every size icons/make-icons.py draws, zarnip-SIZE.png, in the theme's folder of that size.
foreach(icon ${ZARNIP_ICONS})
  string(REGEX REPLACE ".*zarnip-([0-9]+)\\.png$" "\\1" size ${icon})
  install(FILES ${icon} RENAME zarnip.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Removes every file the last `cmake --install` of this build wrote (install_manifest.txt).
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_SOURCE_DIR}/packaging/uninstall.cmake
  COMMENT "Removing what cmake --install put in place"
  VERBATIM)

# The Debian packages, built by dpkg-buildpackage from debian/ in a copy of the sources
# (packaging/make-deb.sh; needs dpkg-dev and debhelper): build/zarnip_VERSION_ARCH.deb, and the
# source package beside it in build/deb/. keep_symbols=1: the programs are built unstripped
# (not a build to package).
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package.conf
  CONTENT "version='${PROJECT_VERSION}'\nkeep_symbols=$<IF:${ZARNIP_KEEP_SYMBOLS},1,0>\n")
add_custom_target(deb
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/make-deb.sh ${CMAKE_BINARY_DIR}
  COMMENT "Building the Debian packages: build/zarnip_${PROJECT_VERSION}_*.deb"
  VERBATIM)
