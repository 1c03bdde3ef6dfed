# The kind of the program's libraries: static for the program, shared when BL_SHARED_LIBRARIES asks
# (some 200 test executables would each carry a copy of every library).
if(BL_SHARED_LIBRARIES)
  set(BL_LIBRARY_KIND SHARED)
else()
  set(BL_LIBRARY_KIND STATIC)
endif()

# bl_library_target(<target> sources...): one of the program's libraries. A shared one compiles its
# objects exactly as the static one does (no export macro), so both share the compiler cache.
function(bl_library_target target)
  add_library(${target} ${BL_LIBRARY_KIND} ${ARGN})
  if(BL_LIBRARY_KIND STREQUAL SHARED)
    # Qt's targets already make every object position-independent: a second -fPIC would only
    # change the command lines, and with them every compiler-cache key.
    set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "" POSITION_INDEPENDENT_CODE OFF)
  endif()
endfunction()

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
    bl_library_target(${target} ${sources})
    bl_autogen_follows_sources(${target} "${sources}")
    # Other libraries' headers are named with their folder: "connector/nexo_client.h".
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}")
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
