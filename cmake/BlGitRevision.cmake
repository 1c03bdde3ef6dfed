# Run at every build (cmake -P): writes the checkout's short revision into
# OUTPUT as BL_GIT_HASH, touching the file only when the revision changed, so
# a commit is seen without reconfiguring and nothing rebuilds otherwise.
execute_process(COMMAND git rev-parse --short=7 HEAD
  WORKING_DIRECTORY "${SOURCE_DIR}"
  OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0 OR hash STREQUAL "")
  set(hash "nogit00")
endif()
set(text "#pragma once\n#define BL_GIT_HASH \"${hash}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
