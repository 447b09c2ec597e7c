# The sanitize preset builds everything, tests included, with AddressSanitizer
# and UndefinedBehaviorSanitizer; any report ends the process (no recovery).
set(QUARVEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                            -fno-omit-frame-pointer)

if(QUARVEL_SANITIZE)
  add_compile_options(${QUARVEL_SANITIZER_FLAGS})
  add_link_options(${QUARVEL_SANITIZER_FLAGS})
endif()

# The tsan preset builds everything with ThreadSanitizer, for the extraction
# pipeline's threads; any report ends the process with a failure.
if(QUARVEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(QUARVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUARVEL_FUZZ needs clang (libFuzzer); use the fuzz preset")
  endif()
  # Instrument all project code for coverage; only the harnesses link the
  # fuzzer's main (fuzz/CMakeLists.txt).
  add_compile_options(${QUARVEL_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
  # The usual mark of a fuzzing build: limits that only make fuzzing slow
  # (the size of one image) are lowered under it.
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  add_link_options(${QUARVEL_SANITIZER_FLAGS})
endif()
