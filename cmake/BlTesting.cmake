option(BL_TEST_DEBUG_INFO "Keep debug info in test executables (for a debugger)" OFF)

# bl_test_folder(<folder> LIBS lib...)
# Every tests/<folder>/test_*.cpp becomes one QtTest executable registered with
# CTest. Other .cpp/.h files in the folder are shared fixtures of that folder.
function(bl_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/test_*.cpp")
  file(GLOB fixtures CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  list(FILTER fixtures EXCLUDE REGEX "/test_[^/]*\\.cpp$")
  set(fixture_lib "")
  set(fixture_cpp ${fixtures})
  list(FILTER fixture_cpp INCLUDE REGEX "\\.cpp$")
  if(fixture_cpp)
    set(fixture_lib bl_fixtures_${folder})
    add_library(${fixture_lib} STATIC ${fixtures})
    bl_autogen_follows_sources(${fixture_lib} "${fixtures}")
    target_include_directories(${fixture_lib} PUBLIC "${dir}")
    target_link_libraries(${fixture_lib} PUBLIC bl_test_support ${ARG_LIBS})
  endif()
  foreach(test_src IN LISTS tests)
    get_filename_component(name "${test_src}" NAME_WE)
    bl_add_test(${folder}_${name} SOURCES "${test_src}" LIBS ${fixture_lib} ${ARG_LIBS})
  endforeach()
endfunction()

# bl_add_test(<name> SOURCES src... LIBS lib... [ENV VAR=value...])
function(bl_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE bl_test_support ${ARG_LIBS} Qt6::Test)
  if(NOT BL_TEST_DEBUG_INFO)
    # Each test links the libraries statically; their debug info would take
    # some 160 MB per executable. Symbols stay, so sanitizer traces name functions.
    target_link_options(${name} PRIVATE "LINKER:--strip-debug")
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:die_after_fork=0;BL_SOURCE_DIR=${PROJECT_SOURCE_DIR};BL_BINARY_DIR=${PROJECT_BINARY_DIR};${ARG_ENV}")
endfunction()
