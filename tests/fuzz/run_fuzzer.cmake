# Runs FUZZER for SECONDS over a fresh copy of the seeds in SEEDS, working in WORK.
# Any crash, sanitizer report, leak, hang or memory blow-up fails, naming the input.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/findings)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)

set(args -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix=${WORK}/findings/)
if(DICT)
  list(APPEND args ${DICT})
endif()
execute_process(COMMAND ${FUZZER} ${args} ${WORK}/corpus RESULT_VARIABLE rc)
file(GLOB findings ${WORK}/findings/*)
if(NOT rc EQUAL 0 OR findings)
  message(FATAL_ERROR "${FUZZER} found a problem (exit ${rc}); inputs: ${findings}")
endif()
