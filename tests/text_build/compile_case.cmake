# Compiles one case of texts.cpp (cmake -P): EXPECT "pass" wants it to
# compile; EXPECT "fail" wants the compiler to refuse it, with REASON (the
# function that the catalogue calls for that fault) in its errors, so that
# the case cannot pass for a fault of another kind.
execute_process(
  COMMAND ${COMPILER} ${STANDARD} -fsyntax-only -I${INCLUDE} -DVANDREL_CASE_${CASE} ${SOURCE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(EXPECT STREQUAL "pass")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "case ${CASE} should compile, but:\n${output}${errors}")
  endif()
elseif(status EQUAL 0)
  message(FATAL_ERROR "case ${CASE} compiled, but should have stopped the build (${REASON})")
elseif(NOT errors MATCHES "${REASON}")
  message(FATAL_ERROR "case ${CASE} stopped the build, but not for ${REASON}:\n${output}${errors}")
endif()
