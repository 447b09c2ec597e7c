# Installing and packaging: `cmake --install` puts the programs in bin/, their
# manual pages in share/man/man1/ and the README, licence and Debian's
# copyright and changelog in share/doc/quarvel/; CPack turns the same tree into
# a Debian package (`cmake --workflow --preset package`). Included last, so the
# companion programs are installed whenever their targets exist.
include(GNUInstallDirs)

set(QUARVEL_PACKAGE_MAINTAINER "quarvel developers <quarvel@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(quarvel_programs quarvel)
foreach(companion quarvel-pack quarvel-list)
  if(TARGET ${companion})
    list(APPEND quarvel_programs ${companion})
  endif()
endforeach()
install(TARGETS ${quarvel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The installed programs resolve every symbol at start-up and keep their
# relocations read-only afterwards, as Debian's own builds do.
get_property(quarvel_program_libraries GLOBAL PROPERTY QUARVEL_PROGRAM_LIBRARIES)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(program IN LISTS quarvel_programs)
    target_link_options(${program} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endforeach()
  # The C library's checked variants of its copy and format functions, in
  # optimised builds only (they need the optimiser; the sanitizers bring
  # checks of their own).
  if(NOT QUARVEL_SANITIZE AND NOT QUARVEL_FUZZ)
    foreach(library IN LISTS quarvel_program_libraries)
      target_compile_options(${library} PRIVATE
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
    endforeach()
  endif()
  # Debian's default hardening: a canary in every function with an array or
  # an address taken, in everything the installed programs are made of.
  if(NOT QUARVEL_FUZZ)
    foreach(target IN LISTS quarvel_programs quarvel_program_libraries ITEMS quarvel_spng)
      if(TARGET ${target})
        get_target_property(imported ${target} IMPORTED)
        if(NOT imported)
          target_compile_options(${target} PRIVATE -fstack-protector-strong)
        endif()
      endif()
    endforeach()
  endif()
endif()

# Manual pages carry the project's version and are compressed as Debian
# compresses them (gzip -9n: best compression, no name or time stamp, so the
# same sources give the same bytes). Without gzip they are installed as they
# are, which man reads just as well.
find_program(QUARVEL_GZIP gzip)
# Every page is made (and checked below); only those of built programs are
# installed.
set(quarvel_man_dir ${PROJECT_BINARY_DIR}/man)
set(QUARVEL_MAN_PAGES)
set(quarvel_every_man_page)
foreach(program quarvel quarvel-pack quarvel-list)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1 ${quarvel_man_dir}/${program}.1 @ONLY)
  list(APPEND quarvel_every_man_page ${quarvel_man_dir}/${program}.1)
  if(program IN_LIST quarvel_programs)
    list(APPEND QUARVEL_MAN_PAGES ${quarvel_man_dir}/${program}.1)
  endif()
endforeach()

function(quarvel_compressed source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${QUARVEL_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

if(QUARVEL_GZIP)
  set(quarvel_compressed_files)
  foreach(page IN LISTS QUARVEL_MAN_PAGES)
    quarvel_compressed(${page} ${page}.gz)
    list(APPEND quarvel_compressed_files ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  # Debian wants the changelog of a native package compressed beside the docs.
  quarvel_compressed(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
  list(APPEND quarvel_compressed_files ${PROJECT_BINARY_DIR}/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  add_custom_target(quarvel_compressed_docs ALL DEPENDS ${quarvel_compressed_files})
else()
  install(FILES ${QUARVEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES README.md LICENSE packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The pages render without a warning, and an install holds what it should.
find_program(QUARVEL_GROFF groff)
if(QUARVEL_TESTS)
  if(QUARVEL_GROFF)
    foreach(page IN LISTS quarvel_every_man_page)
      get_filename_component(name ${page} NAME_WE)
      add_test(NAME man.${name}_renders_without_warnings
               COMMAND ${CMAKE_COMMAND} -DGROFF=${QUARVEL_GROFF} -DPAGE=${page}
                       -P ${PROJECT_SOURCE_DIR}/cmake/check_man_page.cmake)
    endforeach()
  endif()
  add_test(NAME install.puts_programs_pages_and_docs_in_place
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} "-DPROGRAMS=${quarvel_programs}"
                   -DCOMPRESSED=$<BOOL:${QUARVEL_GZIP}>
                   -DEXECUTABLE_SUFFIX=${CMAKE_EXECUTABLE_SUFFIX}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
endif()

# The package's top changelog entry must name the version it ships.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog quarvel_changelog_top LIMIT_COUNT 1)
if(NOT quarvel_changelog_top MATCHES "^quarvel \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog does not start with an entry for ${PROJECT_VERSION}")
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_zip.cmake)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "halvorn")
set(CPACK_PACKAGE_CONTACT ${QUARVEL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unpacker and repacker for a game engine's archives (.qvx)")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "quarvel extracts a .qvx resource archive: it recreates the archive's\n"
    "directory tree below the working directory or a chosen one, all of it or\n"
    "only the files matching shell patterns. The engine's single images and\n"
    "image sets become BMP files, or PNG files with --png; every other entry\n"
    "is written byte for byte.\n"
    "Shift-JIS names are written in UTF-8, and no name can make it write\n"
    "outside the chosen directory.\n"
    "\n"
    "quarvel-pack puts an extracted and edited tree back into an archive like\n"
    "the original, re-encoding edited BMP or PNG files into the images they came\n"
    "from, or packs any tree into a new archive. quarvel-list lists what\n"
    "extraction would write, with each image's size and kind.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUARVEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the binaries themselves (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
