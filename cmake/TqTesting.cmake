# Test suites: GoogleTest programs run by ctest, each test in its own settings and data folders.
find_package(GTest REQUIRED)
include(GoogleTest)

set(TQ_TEST_ENV ${CMAKE_SOURCE_DIR}/tools/test-env)
# The properties of a test that times a sound server or a display of its own (tq_add_test's TIMING).
set(TQ_TIMING_PROPERTIES RESOURCE_LOCK timing ENVIRONMENT TQ_TEST_TIMING=1)

# The suites' shared support, with tq_test_paths: the build's folders, which every suite links
# (tests/support/TestPaths.hpp) instead of having them on its compile line.
if(NOT TARGET tq_test_support)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_BINARY_DIR}/tests/support)
endif()

# Qt Test names every program's folders as macros (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR)
# for QFINDTESTDATA and QTEST_MAIN, which no suite uses: dropped, so that a test object does not
# depend on where the checkout lies.
get_target_property(qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qt_test_definitions}")

# Test sources are compiled without optimisation: they mostly call the program's libraries, which
# keep theirs, and a test source's GoogleTest code takes a third less time to compile that way.
set(TQ_TEST_COMPILE_OPTIONS -O0)

#   tq_add_test(NAME <suite> SOURCES ... [LINK ...] [LABELS ...] [TIMEOUT s] [SERIAL | TIMING])
# Builds tests/<suite> and registers every GoogleTest case with ctest. Each case runs through
# tools/test-env: private XDG folders, the offscreen Qt platform, and scratch cleanup.
# Tests find the programs, the sources (fixtures) and the build's other folders through
# tests/support/TestPaths.hpp.
function(tq_add_test)
  cmake_parse_arguments(TQ "SERIAL;TIMING" "NAME;TIMEOUT" "SOURCES;LINK;LABELS" ${ARGN})
  if(NOT TQ_TIMEOUT)
    set(TQ_TIMEOUT 300)
  endif()
  set(properties TIMEOUT ${TQ_TIMEOUT})
  if(TQ_LABELS)
    list(APPEND properties LABELS "${TQ_LABELS}")
  endif()
  # SERIAL: tests that run alone (ctest keeps them for the end): those that measure what they play
  # on the JACK server of the test run, where a cycle that any other client misses is an xrun for
  # all, and the recorder's, which beside six other tests on two cores twice found no input on its
  # private server.
  if(TQ_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  # TIMING: tests that time a sound server of their own, which a fully loaded machine starves. They
  # run one at a time beside the others, which tools/run-tests starts niced (tools/test-env).
  if(TQ_TIMING)
    list(APPEND properties ${TQ_TIMING_PROPERTIES})
  endif()
  add_executable(${TQ_NAME} ${TQ_SOURCES})
  set_target_properties(${TQ_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    CROSSCOMPILING_EMULATOR ${TQ_TEST_ENV}
    AUTOMOC ON)
  target_include_directories(${TQ_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${TQ_NAME} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock tq_test_paths ${TQ_LINK})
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
