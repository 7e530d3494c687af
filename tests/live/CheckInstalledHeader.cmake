# Run through tools/test-env as: cmake -DBUILD=<build folder> -DCC=<C compiler> -DSOURCE=<LiveFromC.c>
#   -DBUNDLE=<TqGain.vst3> -DCLASSID=<its class id> [-DCALLER_FLAGS=<extra compiler flags>]
#   -P CheckInstalledHeader.cmake
# Installs libTonquillLive into a scratch prefix, builds the C caller against that prefix alone and
# runs it.
cmake_minimum_required(VERSION 3.25)
set(scratch $ENV{TQ_TEST_SCRATCH})
if(NOT scratch)
  message(FATAL_ERROR "TQ_TEST_SCRATCH is not set: run through tools/test-env")
endif()
set(prefix ${scratch}/installed)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component live --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing the live library failed")
endif()
# The public header stands alone in its folder: whatever it includes was installed beside it.
file(GLOB headers RELATIVE ${prefix}/include ${prefix}/include/*)
if(NOT headers STREQUAL "TonquillLive.h")
  message(FATAL_ERROR "installed include folder holds: ${headers}")
endif()

separate_arguments(caller_flags UNIX_COMMAND "${CALLER_FLAGS}")
execute_process(COMMAND ${CC} -std=c11 -pedantic -Wall -Wextra -Werror -Werror=implicit-function-declaration
  ${caller_flags} -I${prefix}/include ${SOURCE} -o ${scratch}/caller -L${prefix}/lib -lTonquillLive -lm
  -Wl,-rpath,${prefix}/lib -Wl,--no-undefined
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the C caller does not build against the installed header")
endif()

execute_process(COMMAND ${scratch}/caller ${BUNDLE} ${CLASSID} ${scratch}/state.plist RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the C caller failed (${status})")
endif()
