# Runs one example command file: the program must end normally and its
# report must count no errors.
#   cmake -DPROGRAM=... -DCOMMANDS=... -DREPORT=... -P run_example.cmake
file(REMOVE ${REPORT})
execute_process(COMMAND ${PROGRAM} ${COMMANDS} ${REPORT}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit code ${status}: ${errors}")
endif()
file(READ ${REPORT} report)
if(NOT report MATCHES "NUMBER OF ERRORS DETECTED =      0")
  message(FATAL_ERROR "the report counts errors:\n${report}")
endif()
