# Fails when a shipped program holds code it does not run: test code (the
# in-memory file system and the test builders live in libraries only tests,
# tools and fuzzers link) or another program's (FORBIDDEN, a regular
# expression over the demangled symbols); or when it lacks what it runs
# (REQUIRED, a list of names, so that a binary without symbols does not pass
# unjudged); or, with STACK_PROTECTOR, the stack protector.
execute_process(COMMAND ${NM} -C ${BINARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${BINARY}")
endif()
# One symbol a list element (symbols hold no semicolons worth keeping), so
# that each pattern is tried line by line.
string(REPLACE ";" "," lines "${symbols}")
string(REPLACE "\n" ";" lines "${lines}")
set(found ${lines})
list(FILTER found INCLUDE REGEX "MemoryFileSystem|testkit|testing_support")
if(found)
  list(JOIN found "\n" shown)
  message(FATAL_ERROR "${BINARY} holds test code:\n${shown}")
endif()
if(FORBIDDEN)
  set(found ${lines})
  list(FILTER found INCLUDE REGEX "${FORBIDDEN}")
  if(found)
    list(JOIN found "\n" shown)
    message(FATAL_ERROR "${BINARY} holds code it does not run:\n${shown}")
  endif()
endif()
foreach(name IN LISTS REQUIRED)
  string(FIND "${symbols}" "${name}" position)
  if(position EQUAL -1)
    message(FATAL_ERROR "no ${name} in ${BINARY}: no symbols to judge")
  endif()
endforeach()
# Built with the stack protector (Debian's default hardening) where it is
# asked for: its failure handler is then among the symbols.
if(STACK_PROTECTOR)
  string(FIND "${symbols}" "__stack_chk_fail" protector)
  if(protector EQUAL -1)
    message(FATAL_ERROR "${BINARY} is not built with -fstack-protector-strong")
  endif()
endif()
