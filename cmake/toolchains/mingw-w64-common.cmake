# Shared part of the Windows cross builds: Debian's MinGW-w64 compilers
# (QUARVEL_MINGW_TRIPLET names which), programs linked statically so that no
# compiler run-time DLL has to travel with them, and Wine to run the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QUARVEL_MINGW_PROCESSOR})

# The posix thread model: GoogleTest needs std::mutex, which the win32 model
# of this compiler release lacks. The program itself has one thread.
set(CMAKE_C_COMPILER ${QUARVEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARVEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUARVEL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUARVEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread go into the executable; only Windows'
# own DLLs are loaded at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# GoogleTest for these builds is compiled from Debian's source package.
set(QUARVEL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build with")
# So is libspng (`apt-get source libspng`, unpacked here by .ci/run), against
# the MinGW-w64 zlib (libz-mingw-w64-dev).
set(QUARVEL_SPNG_SOURCE_DIR /usr/src/libspng CACHE PATH "libspng sources to build with")

# Test programs run under Wine. Its Z: drive is the Linux root, so a path the
# build knows (/work/...) reaches a Windows program as Z:/work/...
find_program(QUARVEL_WINE NAMES wine)
if(QUARVEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARVEL_WINE})
endif()
set(QUARVEL_BUILD_PATH_PREFIX "Z:" CACHE STRING "How a Windows test program names the build's root")
