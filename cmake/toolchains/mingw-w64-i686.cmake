# 32-bit Windows console build (the program's own target).
set(QUARVEL_MINGW_TRIPLET i686-w64-mingw32)
set(QUARVEL_MINGW_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
