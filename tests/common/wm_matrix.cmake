# The desktop checks (wm_matrix.py) once per window manager, each on a display of its own,
# so that they can run side by side. A build calls flonkie_wm_matrix with a command that
# brings one display up (it gets STATE and WM appended), one that takes it down (STATE), and
# the check's own arguments after the state file, the tests to wait for (AFTER) and the
# managers it does not run under (EXCEPT). The checks carry the label "desktop".
# The managers are the ones the display script can start.
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/xvfb-env.sh list
                OUTPUT_VARIABLE FLONKIE_WINDOW_MANAGERS OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(FLONKIE_WINDOW_MANAGERS UNIX_COMMAND "${FLONKIE_WINDOW_MANAGERS}")

function(flonkie_wm_matrix prefix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FIXTURE" "START;STOP;CHECK;ARGS;AFTER;EXCEPT")
  set(managers ${FLONKIE_WINDOW_MANAGERS})
  if(arg_EXCEPT)
    list(REMOVE_ITEM managers ${arg_EXCEPT})
  endif()
  # A display of its own for each prefix too: two checks of one manager run side by side.
  foreach(wm IN LISTS managers)
    string(MAKE_C_IDENTIFIER ${wm} id)
    set(state ${CMAKE_CURRENT_BINARY_DIR}/desktop-${prefix}-${id}/state)
    add_test(NAME ${prefix}_${id}_start COMMAND ${arg_START} ${state} ${wm})
    add_test(NAME ${prefix}_${id}_stop COMMAND ${arg_STOP} ${state})
    # Where the display's socket file is its own (a compositor's Xwayland keeps it apart).
    add_test(NAME ${prefix}_${id} COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/xvfb-env.sh run
                                          ${state} ${arg_CHECK} ${state} ${arg_ARGS})
    set_tests_properties(${prefix}_${id}_start PROPERTIES FIXTURES_SETUP ${prefix}_${id} TIMEOUT 180)
    # Only once the shared displays are gone: a compositor or server starting beside a
    # long-lived display can take its socket, and those tests are short.
    if(arg_AFTER)
      set_tests_properties(${prefix}_${id}_start PROPERTIES DEPENDS "${arg_AFTER}")
    endif()
    if(arg_FIXTURE)
      set_tests_properties(${prefix}_${id}_start PROPERTIES FIXTURES_REQUIRED ${arg_FIXTURE})
    endif()
    set_tests_properties(${prefix}_${id}_stop PROPERTIES FIXTURES_CLEANUP ${prefix}_${id} TIMEOUT 60)
    set_tests_properties(${prefix}_${id} PROPERTIES FIXTURES_REQUIRED ${prefix}_${id} TIMEOUT 400
                                                     LABELS desktop)
    flonkie_uses_tunables(${prefix}_${id})
  endforeach()
endfunction()
