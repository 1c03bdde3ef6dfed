# bl_folder_library(<target> [SUBDIRS dir...] [DEPS lib...])
# One library per source folder. Sources are globbed so that adding a class
# needs no edit here; a folder with no sources yet becomes an interface target.
function(bl_folder_library target)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPS" ${ARGN})
  if(NOT ARG_SUBDIRS)
    set(ARG_SUBDIRS .)
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_SUBDIRS)
    file(GLOB found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h"
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc")
    list(APPEND sources ${found})
  endforeach()
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.(cpp|qrc)$")
  if(cpp_sources)
    add_library(${target} STATIC ${sources})
    bl_autogen_follows_sources(${target} "${sources}")
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# With Ninja, AUTOMOC does not rescan when a globbed header appears after the
# first configure. Dropping its timestamp whenever the source list changes
# makes the next build run it again.
function(bl_autogen_follows_sources target sources)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  string(REPLACE ";" "\n" text "${sources}")
  set(old "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${list_file}" "${text}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()
