# The same commit builds to the same bytes wherever and whenever it is built: the time stamp
# in every package is the last commit's, and no build path reaches a binary. The time is
# SOURCE_DATE_EPOCH, else the commit's from git, else the one a source tarball carries in
# cmake/commit-time.txt (git archive writes it there; in a checkout it holds a placeholder).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(FLONKIE_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(GIT_EXECUTABLE)
    # Only this tree's own history: a tarball unpacked inside another checkout is not in it.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_top
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  file(REAL_PATH ${PROJECT_SOURCE_DIR} source_real)
  if(git_top)
    file(REAL_PATH ${git_top} git_top)
  endif()
  if(git_top STREQUAL source_real)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE FLONKIE_SOURCE_DATE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_failed ERROR_QUIET)
    # A new commit configures again, so that the packages take its time.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_dir
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_dir AND EXISTS ${git_dir}/logs/HEAD)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
  if(NOT FLONKIE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/commit-time.txt FLONKIE_SOURCE_DATE_EPOCH
         LIMIT_COUNT 1)
  endif()
  if(NOT FLONKIE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$" AND FLONKIE_BACKEND STREQUAL "headless")
    # The host build makes no package.
    set(FLONKIE_SOURCE_DATE_EPOCH 0)
  elseif(NOT FLONKIE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No time for the packages: not a git checkout, no time in "
                        "cmake/commit-time.txt (git archive writes it), and SOURCE_DATE_EPOCH "
                        "is not set. Set it to the release time in seconds since 1970.")
  endif()
endif()
message(STATUS "Package time stamps: ${FLONKIE_SOURCE_DATE_EPOCH} (SOURCE_DATE_EPOCH)")

add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
