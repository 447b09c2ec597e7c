# The program is built from libraries in tiers (DEVELOPMENT.md, "Layout"):
# each folder's code is a static library that links, PRIVATE, the tiers it
# may use. A folder's headers are reached as "<folder>/name.h" through an
# include root that holds that folder alone, so a library sees the headers of
# what it links and no others: an include across the rules fails to build.

define_property(GLOBAL PROPERTY QUARVEL_PROGRAM_LIBRARIES
                BRIEF_DOCS "Libraries the shipped programs are made of")

# The include root of `folder` (a top-level folder of the source tree).
function(quarvel_include_root folder out_var)
  set(root ${PROJECT_BINARY_DIR}/include_roots/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out_var} ${root} PARENT_SCOPE)
endfunction()

# quarvel_library(NAME [OBJECT] FOLDER folder SOURCES ... USES libraries ...)
# A library of the programs' code, in `folder` (its include root).
function(quarvel_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OBJECT" "FOLDER" "SOURCES;USES")
  if(arg_OBJECT)
    add_library(${name} OBJECT ${arg_SOURCES})
  else()
    add_library(${name} STATIC ${arg_SOURCES})
  endif()
  quarvel_include_root(${arg_FOLDER} root)
  target_include_directories(${name} PUBLIC ${root})
  if(arg_USES)
    target_link_libraries(${name} PRIVATE ${arg_USES})
  endif()
  quarvel_set_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY QUARVEL_PROGRAM_LIBRARIES ${name})
endfunction()
