# Test suites: GoogleTest programs run by ctest, each test in its own settings and data folders.
find_package(GTest REQUIRED)
include(GoogleTest)

set(TQ_TEST_ENV ${CMAKE_SOURCE_DIR}/tools/test-env)
# Test sources are compiled without optimisation: they mostly call the program's libraries, which
# keep theirs, and a test source's GoogleTest code takes a third less time to compile that way.
set(TQ_TEST_COMPILE_OPTIONS -O0)

#   tq_add_test(NAME <suite> SOURCES ... [LINK ...] [LABELS ...] [TIMEOUT s])
# Builds tests/<suite> and registers every GoogleTest case with ctest. Each case runs through
# tools/test-env: private XDG folders, the offscreen Qt platform, and scratch cleanup.
# Tests find the programs in TQ_BIN_DIR and the sources (fixtures) in TQ_SOURCE_DIR.
function(tq_add_test)
  cmake_parse_arguments(TQ "SERIAL" "NAME;TIMEOUT" "SOURCES;LINK;LABELS" ${ARGN})
  if(NOT TQ_TIMEOUT)
    set(TQ_TIMEOUT 300)
  endif()
  set(properties TIMEOUT ${TQ_TIMEOUT})
  if(TQ_LABELS)
    list(APPEND properties LABELS "${TQ_LABELS}")
  endif()
  # SERIAL: tests that time a sound server of their own, which a fully loaded machine starves.
  if(TQ_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  add_executable(${TQ_NAME} ${TQ_SOURCES})
  set_target_properties(${TQ_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    CROSSCOMPILING_EMULATOR ${TQ_TEST_ENV}
    AUTOMOC ON)
  target_include_directories(${TQ_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${TQ_NAME} PRIVATE
    TQ_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    TQ_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    TQ_BUILD_DIR="${CMAKE_BINARY_DIR}"
    TQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${TQ_NAME} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${TQ_LINK})
  # Without optimisation, and with the tests' shared precompiled headers where the program
  # reaches the view libraries (cmake/TqPrecompiled.cmake).
  target_compile_options(${TQ_NAME} PRIVATE ${TQ_TEST_COMPILE_OPTIONS})
  set_property(GLOBAL APPEND PROPERTY TQ_TEST_PROGRAMS ${TQ_NAME})
  gtest_discover_tests(${TQ_NAME}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${properties})
endfunction()

#   tq_add_mode_test(NAME <name> ARGS ... [PASS <regex>] [EXIT <code>])
# Runs Marrowdeck with a command-line mode and checks its output line and its exit code (0 unless
# EXIT says otherwise).
function(tq_add_mode_test)
  cmake_parse_arguments(TQ "" "NAME;PASS;TIMEOUT;EXIT" "ARGS" ${ARGN})
  if(NOT TQ_TIMEOUT)
    set(TQ_TIMEOUT 600)
  endif()
  if(NOT DEFINED TQ_EXIT)
    set(TQ_EXIT 0)
  endif()
  add_test(NAME ${TQ_NAME}
    COMMAND ${TQ_TEST_ENV} ${CMAKE_SOURCE_DIR}/tools/check-mode ${TQ_EXIT} $<TARGET_FILE:Marrowdeck> ${TQ_ARGS})
  set_tests_properties(${TQ_NAME} PROPERTIES TIMEOUT ${TQ_TIMEOUT} LABELS mode
    FAIL_REGULAR_EXPRESSION "check-mode: exit code")
  if(TQ_PASS)
    set_tests_properties(${TQ_NAME} PROPERTIES PASS_REGULAR_EXPRESSION "${TQ_PASS}")
  endif()
endfunction()
