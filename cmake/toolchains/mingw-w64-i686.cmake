# 32-bit Windows console build (the program's own target).
set(QUARVEL_MINGW_TRIPLET i686-w64-mingw32)
set(QUARVEL_MINGW_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
# The whole 4 GiB address space on a 64-bit Windows, not 2 GiB: room for the
# entry buffers and images of large archives.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--large-address-aware")
