# Prints every file below ROOT with its size, for the demo target.
file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/*)
list(SORT files)
foreach(f IN LISTS files)
  file(SIZE ${ROOT}/${f} size)
  message("  ${f}  (${size} bytes)")
endforeach()
