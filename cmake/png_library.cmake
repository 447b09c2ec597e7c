# PNG through libspng, with zlib. Linux builds use the system's library
# (Debian: libspng-dev, zlib1g-dev). Cross builds compile it here, statically,
# from Debian's libspng source package (QUARVEL_SPNG_SOURCE_DIR, set by the
# toolchain; `.ci/run` unpacks it there with `apt-get source libspng`) against
# the cross compiler's static zlib (Debian: libz-mingw-w64-dev), as GoogleTest
# is built from source for them. Either way the result is the target
# quarvel::spng, linked only by the programs that read or write PNG files.
#
# The fuzz build compiles the same sources when they are there, so that
# libFuzzer sees (and the sanitizers check) the decoder's own branches; the
# system's library would be a black box to it.
if(QUARVEL_FUZZ AND NOT QUARVEL_SPNG_SOURCE_DIR AND EXISTS /usr/src/libspng/spng/spng.c)
  set(QUARVEL_SPNG_SOURCE_DIR /usr/src/libspng)
  set(QUARVEL_SPNG_SYSTEM_ZLIB ON)
endif()
if(QUARVEL_SPNG_SOURCE_DIR)
  if(NOT EXISTS ${QUARVEL_SPNG_SOURCE_DIR}/spng/spng.c)
    message(FATAL_ERROR "libspng sources not found in ${QUARVEL_SPNG_SOURCE_DIR} (unpack them "
                        "there with `apt-get source libspng`, as .ci/run does)")
  endif()
  enable_language(C)
  if(NOT QUARVEL_SPNG_SYSTEM_ZLIB)
    set(ZLIB_USE_STATIC_LIBS ON)
  endif()
  find_package(ZLIB REQUIRED)
  # One C file. Built as Debian builds it: without the hand-written vector
  # code (the 32-bit program cannot count on SSE2), so both hosts decode
  # alike.
  add_library(quarvel_spng STATIC ${QUARVEL_SPNG_SOURCE_DIR}/spng/spng.c)
  set_target_properties(quarvel_spng PROPERTIES C_STANDARD 99)
  target_compile_definitions(quarvel_spng PRIVATE SPNG_DISABLE_OPT=1 PUBLIC SPNG_STATIC)
  target_include_directories(quarvel_spng SYSTEM PUBLIC ${QUARVEL_SPNG_SOURCE_DIR}/spng)
  target_link_libraries(quarvel_spng PUBLIC ZLIB::ZLIB)
  add_library(quarvel::spng ALIAS quarvel_spng)
else()
  find_package(ZLIB REQUIRED)
  find_path(QUARVEL_SPNG_INCLUDE_DIR spng.h)
  find_library(QUARVEL_SPNG_LIBRARY spng)
  if(NOT QUARVEL_SPNG_INCLUDE_DIR OR NOT QUARVEL_SPNG_LIBRARY)
    message(FATAL_ERROR "libspng not found (Debian: apt-get install libspng-dev)")
  endif()
  add_library(quarvel::spng UNKNOWN IMPORTED)
  set_target_properties(quarvel::spng PROPERTIES
    IMPORTED_LOCATION ${QUARVEL_SPNG_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${QUARVEL_SPNG_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
endif()
