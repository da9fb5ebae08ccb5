# Runs zelk-decode on one log and compares its output with the expected file,
# or (UPDATE=ON) rewrites the expected file from it.
#   cmake -DDECODER=<exe> -DINPUT=<log> -DEXPECTED=<file> -DACTUAL=<file>
#         [-DMODE=--summary|--csv] [-DUPDATE=ON] -P golden.cmake
if(NOT EXISTS "${INPUT}")
  if(UPDATE)
    message(FATAL_ERROR "input log ${INPUT} not found")
  endif()
  # The shared capture sits beside the checkout; without it there is nothing to compare.
  message("SKIPPED: input log ${INPUT} not found")
  return()
endif()
set(target "${ACTUAL}")
if(UPDATE)
  set(target "${EXPECTED}")
endif()
execute_process(COMMAND "${DECODER}" ${MODE} "${INPUT}"
  OUTPUT_FILE "${target}" ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zelk-decode ${MODE} ${INPUT} failed (${rc}): ${err}")
endif()
if(UPDATE)
  message(STATUS "rewrote ${EXPECTED}")
  return()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${EXPECTED}" "${ACTUAL}" RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND "${DIFF}" -u "${EXPECTED}" "${ACTUAL}" OUTPUT_VARIABLE delta)
    string(SUBSTRING "${delta}" 0 6000 delta)
    message("${delta}")
  endif()
  message(FATAL_ERROR "output of zelk-decode ${MODE} differs from ${EXPECTED} (actual: ${ACTUAL}); "
                      "if the change is intended, build the target update-golden")
endif()
