# Fails when a committed key table differs from what sign-update derives from its PEM file.
execute_process(COMMAND ${TOOL} --public-key ${PEM} OUTPUT_VARIABLE derived RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sign-update --public-key ${PEM} failed")
endif()
file(READ ${INC} committed)
if(NOT derived STREQUAL committed)
  message(FATAL_ERROR "${INC} does not match ${PEM}; regenerate it with sign-update --public-key")
endif()
