# One resource script feeds both the Windows executable and the table that the
# other backends compile in, so names, types and bytes cannot drift apart.
configure_file(${PROJECT_SOURCE_DIR}/resources/flonkie.manifest.in ${PROJECT_BINARY_DIR}/flonkie.manifest
               @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/flonkie.rc.in ${PROJECT_BINARY_DIR}/flonkie.rc @ONLY)
set(FLONKIE_RC ${PROJECT_BINARY_DIR}/flonkie.rc)

file(STRINGS ${FLONKIE_RC} _rc_lines REGEX "^[A-Za-z0-9_]+[ \t]+[A-Za-z0-9_]+[ \t]+\"")
set(FLONKIE_RESOURCE_FILES)
foreach(_line IN LISTS _rc_lines)
  string(REGEX REPLACE "^.*\"([^\"]+)\".*$" "\\1" _file "${_line}")
  list(APPEND FLONKIE_RESOURCE_FILES ${_file})
endforeach()

add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/resource_table.cpp
  COMMAND ${CMAKE_COMMAND} -DRC=${FLONKIE_RC} -DOUT=${PROJECT_BINARY_DIR}/resource_table.cpp
          -P ${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake
  DEPENDS ${FLONKIE_RC} ${FLONKIE_RESOURCE_FILES} ${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake
  COMMENT "Embedding resources")
add_library(flonkie_resource_table STATIC ${PROJECT_BINARY_DIR}/resource_table.cpp)
target_include_directories(flonkie_resource_table PUBLIC ${PROJECT_SOURCE_DIR})
