# Fails when the shipped program holds test code (or, with STACK_PROTECTOR,
# lacks the stack protector): the in-memory file system
# and the test builders live in test-support libraries that only tests,
# tools and fuzzers link.
execute_process(COMMAND ${NM} -C ${BINARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${BINARY}")
endif()
string(REGEX MATCHALL "[^\n]*(MemoryFileSystem|testkit|testing_support)[^\n]*" found "${symbols}")
if(found)
  list(JOIN found "\n" shown)
  message(FATAL_ERROR "${BINARY} holds test code:\n${shown}")
endif()
string(FIND "${symbols}" "run_extraction" driver)
if(driver EQUAL -1)
  message(FATAL_ERROR "no symbols to judge in ${BINARY}")
endif()
# Built with the stack protector (Debian's default hardening) where it is
# asked for: its failure handler is then among the symbols.
if(STACK_PROTECTOR)
  string(FIND "${symbols}" "__stack_chk_fail" protector)
  if(protector EQUAL -1)
    message(FATAL_ERROR "${BINARY} is not built with -fstack-protector-strong")
  endif()
endif()
