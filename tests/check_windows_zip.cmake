cmake_minimum_required(VERSION 3.25)
# Unpacks the Windows download as a user does, into a folder whose name has
# spaces and Japanese characters, checks what it holds, and extracts an
# archive with the quarvel.exe found there.
file(GLOB zips ${BUILD_DIR}/quarvel-${VERSION}-windows-*.zip)
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "not one zip in ${BUILD_DIR}: ${zips}")
endif()
set(ZIP ${zips})
get_filename_component(NAME ${ZIP} NAME_WLE)
set(folder "${WORK}/Program Files ゲーム 試験")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY "${folder}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not unpack ${ZIP}")
endif()

file(GLOB_RECURSE unpacked RELATIVE "${folder}" "${folder}/*")
list(SORT unpacked)
set(expected ${NAME}/LICENSE.txt ${NAME}/README.txt ${NAME}/quarvel-list.exe
             ${NAME}/quarvel-pack.exe ${NAME}/quarvel.exe)
if(NOT unpacked STREQUAL expected)
  message(FATAL_ERROR "the zip holds:\n  ${unpacked}\nexpected:\n  ${expected}")
endif()

# Notepad's line ends, and the version it describes.
set(programs "${folder}/${NAME}")
foreach(text README.txt LICENSE.txt)
  file(READ "${programs}/${text}" bytes HEX)
  string(REGEX REPLACE "0d0a" "" bare "${bytes}")
  if(bare MATCHES "^(..)*0a" OR NOT bytes MATCHES "0d0a")
    message(FATAL_ERROR "${text} has line ends other than CRLF")
  endif()
endforeach()
file(STRINGS "${programs}/README.txt" title LIMIT_COUNT 1)
if(NOT title MATCHES "^quarvel ${VERSION} for Windows")
  message(FATAL_ERROR "README.txt begins \"${title}\"")
endif()

execute_process(COMMAND ${EMULATOR} "${programs}/quarvel.exe" --version
                OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version STREQUAL "quarvel ${VERSION}\n")
  message(FATAL_ERROR "quarvel.exe --version: status ${status}, \"${version}\"")
endif()
# The sample maker takes its path in the system's code page: named here.
execute_process(COMMAND ${EMULATOR} ${MAKE_SAMPLE} sample.qvx WORKING_DIRECTORY "${folder}"
                RESULT_VARIABLE status)
file(MAKE_DIRECTORY "${folder}/extracted")
execute_process(COMMAND ${EMULATOR} "${programs}/quarvel.exe" ../sample.qvx
                WORKING_DIRECTORY "${folder}/extracted" RESULT_VARIABLE status
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT EXISTS "${folder}/extracted/readme.txt")
  message(FATAL_ERROR "quarvel.exe ../sample.qvx: status ${status}, \"${errors}\"")
endif()
file(REMOVE_RECURSE ${WORK})
