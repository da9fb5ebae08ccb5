# zelk-decode refuses what it cannot read with a message on stderr and exit status 2.
#   cmake -DDECODER=<exe> -DWORKDIR=<dir> -P errors.cmake
set(cases
  "missing file|${WORKDIR}/no-such-log.zlk"
  "a directory|${WORKDIR}"
  "unknown option|--bogus"
  "two formats|--summary;--csv;-"
  "customer with a table|--customer;--csv;-"
  "no input|")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 what)
  list(LENGTH parts n)
  set(args)
  if(n GREATER 1)
    list(SUBLIST parts 1 -1 args)
  endif()
  execute_process(COMMAND "${DECODER}" ${args} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
                  INPUT_FILE /dev/null)
  if(NOT rc EQUAL 2 OR err STREQUAL "" OR NOT out STREQUAL "")
    message(SEND_ERROR "${what}: exit ${rc}, stderr '${err}', stdout '${out}'")
  endif()
endforeach()
