# The download for Windows users: quarvel-VERSION-windows-x64.zip (or -x86),
# a folder of that name holding the three programs (stripped: the build's
# own keep their debugging information), README.txt, the user's guide for
# Windows, and LICENSE.txt, both with CRLF line ends for Notepad. Built with
# the Windows programs, by CMake itself (no zip program needed).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "AMD64")
  set(quarvel_windows_arch x64)
else()
  set(quarvel_windows_arch x86)
endif()
set(QUARVEL_WINDOWS_ZIP_NAME quarvel-${PROJECT_VERSION}-windows-${quarvel_windows_arch})
set(QUARVEL_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/${QUARVEL_WINDOWS_ZIP_NAME}.zip)
set(quarvel_zip_dir ${PROJECT_BINARY_DIR}/zip)
set(quarvel_zip_stage ${quarvel_zip_dir}/${QUARVEL_WINDOWS_ZIP_NAME})

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${quarvel_zip_dir}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${quarvel_zip_dir}/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)

set(quarvel_zip_programs quarvel quarvel-pack quarvel-list)
set(quarvel_zip_commands)
foreach(program IN LISTS quarvel_zip_programs)
  list(APPEND quarvel_zip_commands
       COMMAND ${CMAKE_STRIP} -o ${quarvel_zip_stage}/${program}.exe $<TARGET_FILE:${program}>)
endforeach()
add_custom_command(OUTPUT ${QUARVEL_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${quarvel_zip_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${quarvel_zip_stage}
  ${quarvel_zip_commands}
  COMMAND ${CMAKE_COMMAND} -E copy ${quarvel_zip_dir}/README.txt ${quarvel_zip_dir}/LICENSE.txt
          ${quarvel_zip_stage}
  COMMAND ${CMAKE_COMMAND} -E chdir ${quarvel_zip_dir}
          ${CMAKE_COMMAND} -E tar cf ${QUARVEL_WINDOWS_ZIP} --format=zip ${QUARVEL_WINDOWS_ZIP_NAME}
  DEPENDS ${quarvel_zip_programs} ${quarvel_zip_dir}/README.txt ${quarvel_zip_dir}/LICENSE.txt
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${QUARVEL_WINDOWS_ZIP})
