# 64-bit Windows console build.
set(QUARVEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(QUARVEL_MINGW_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
