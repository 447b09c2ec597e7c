# Runs the README's modding example as a user pastes it into a shell in the
# clone: its first code block after "## Modding", in a scratch folder whose
# build/release holds the three programs and the demo's sample archive.
file(READ ${README} text)
string(FIND "${text}" "## Modding" section)
if(section EQUAL -1)
  message(FATAL_ERROR "README.md has no modding section")
endif()
string(SUBSTRING "${text}" ${section} -1 text)
string(FIND "${text}" "```\n" start)
math(EXPR start "${start} + 4")
string(SUBSTRING "${text}" ${start} -1 text)
string(FIND "${text}" "```" end)
string(SUBSTRING "${text}" 0 ${end} example)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/build/release/demo)
foreach(program IN ITEMS ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  file(CREATE_LINK ${program} ${WORK}/build/release/${name} SYMBOLIC)
endforeach()
execute_process(COMMAND ${MAKE_SAMPLE} ${WORK}/build/release/demo/sample.qvx
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_sample_archive failed (${status})")
endif()

file(WRITE ${WORK}/example.sh "set -e\n${example}")
execute_process(COMMAND sh ${WORK}/example.sh WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example failed (${status}):\n${example}\n${errors}")
endif()
if(NOT output MATCHES "(^|\n)readme\\.txt\t[0-9]+\traw\n")
  message(FATAL_ERROR "the example's listing lacks readme.txt:\n${output}")
endif()

# The edit is in the new archive.
file(MAKE_DIRECTORY ${WORK}/check)
list(GET PROGRAMS 0 quarvel)
execute_process(COMMAND ${quarvel} ${WORK}/mod/game-new.qvx WORKING_DIRECTORY ${WORK}/check
                RESULT_VARIABLE status)
file(READ ${WORK}/check/readme.txt extracted)
file(READ ${WORK}/mod/tree/readme.txt edited)
if(NOT status EQUAL 0 OR NOT extracted STREQUAL edited OR NOT edited MATCHES "translation")
  message(FATAL_ERROR "the edited readme.txt did not come back from game-new.qvx")
endif()
file(REMOVE_RECURSE ${WORK})
