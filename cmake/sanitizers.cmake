if(QUARVEL_SANITIZE)
  set(QUARVEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                              -fno-omit-frame-pointer)
  add_compile_options(${QUARVEL_SANITIZER_FLAGS})
  add_link_options(${QUARVEL_SANITIZER_FLAGS})
endif()

if(QUARVEL_FUZZ)
  # Instrument all project code for coverage; only the harnesses link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
