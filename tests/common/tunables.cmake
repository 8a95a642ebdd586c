# What the black boxes and benchmarks take from the program (tunables.cpp prints it): the
# tool, built on the in-memory backend with this build's compiler, and the fixture test
# that writes its answer to ${FLONKIE_TUNABLES} for the tests that require `tunables`.
# RUN is what runs a program of this build here (empty, or Wine's runner).
function(flonkie_tunables)
  cmake_parse_arguments(arg "" "" "RUN;FIXTURES;LINK_OPTIONS" ${ARGN})
  add_library(flonkie_headless STATIC ${PROJECT_SOURCE_DIR}/platform/headless/widgetset.cpp)
  target_compile_options(flonkie_headless PRIVATE ${FLONKIE_WARNINGS})
  target_link_libraries(flonkie_headless PUBLIC flonkie_portable flonkie_resource_table)
  add_executable(flonkie_tunables ${PROJECT_SOURCE_DIR}/tests/common/tunables.cpp)
  target_compile_options(flonkie_tunables PRIVATE ${FLONKIE_WARNINGS})
  target_compile_definitions(flonkie_tunables PRIVATE "FLONKIE_PROGRAM_URL=\"${ProgramURL}\"")
  target_link_libraries(flonkie_tunables PRIVATE flonkie_headless)
  target_link_options(flonkie_tunables PRIVATE ${arg_LINK_OPTIONS})
  set(command ${arg_RUN} $<TARGET_FILE:flonkie_tunables>)
  add_test(NAME tunables
           COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${command}"
                   -DOUT=${FLONKIE_TUNABLES} -P ${PROJECT_SOURCE_DIR}/tests/common/output_to.cmake)
  set_tests_properties(tunables PROPERTIES FIXTURES_SETUP tunables TIMEOUT 120)
  if(arg_FIXTURES)
    set_tests_properties(tunables PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES}")
  endif()
endfunction()

# The tests that read it: they find it through FLONKIE_TUNABLES.
function(flonkie_uses_tunables)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED tunables)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT FLONKIE_TUNABLES=${FLONKIE_TUNABLES})
  endforeach()
endfunction()
