# Precompiled headers shared across targets. Nearly every library here is one unity batch, so a
# header precompiled per target would be parsed as often as before; instead three small donor
# targets precompile the standard library and Qt headers the code includes most, and every
# library and test program of the same kind reuses the donor's (REUSE_FROM):
#   tq_pch_view   the view libraries (Qt Widgets)
#   tq_pch_model  the model and platform libraries (Qt Core)
#   tq_pch_tests  the test programs that reach the view libraries, with GoogleTest
# A precompiled header is only valid with the same code-generation flags, so a donor is built
# exactly like its users (libraries position-independent, test programs as executables, at the
# test programs' optimisation level). GCC only: clang refuses a header precompiled with other
# macro definitions, and the fuzz build that uses clang is small. TQ_PRECOMPILED_HEADERS=OFF turns
# it off; a header that cannot be used is reported (-Winvalid-pch) and read as text instead.
option(TQ_PRECOMPILED_HEADERS "Share precompiled standard library and Qt headers across targets" ON)
set(TQ_PCH_ENABLED OFF)
if(TQ_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(TQ_PCH_ENABLED ON)
  # A header is only used where the macros it saw are defined alike; the threads flag defines
  # one, and only some targets had it (every program links threads anyway).
  add_compile_options(-pthread)
endif()

set(TQ_PCH_STANDARD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <functional> <limits> <map> <memory> <mutex> <optional> <set> <span> <string>
  <string_view> <utility> <vector>)
set(TQ_PCH_CORE
  <QCoreApplication> <QDir> <QFileInfo> <QObject> <QPointer> <QSettings> <QString>
  <QStringList> <QThreadPool> <QTimer>)
set(TQ_PCH_WIDGETS
  <QApplication> <QColor> <QComboBox> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit>
  <QMenu> <QMouseEvent> <QPainter> <QPainterPath> <QPushButton> <QScrollArea> <QVBoxLayout>
  <QWidget>)
set(TQ_PCH_TESTING <fstream> <random> <regex> <sstream> <thread> <gtest/gtest.h> <gmock/gmock.h>)

if(TQ_PCH_ENABLED)
  set(donor_source ${CMAKE_SOURCE_DIR}/cmake/pch/donor.cpp)
  add_library(tq_pch_view STATIC ${donor_source})
  target_link_libraries(tq_pch_view PRIVATE Qt6::Widgets Qt6::Svg)
  target_precompile_headers(tq_pch_view PRIVATE ${TQ_PCH_STANDARD} ${TQ_PCH_CORE} ${TQ_PCH_WIDGETS})

  add_library(tq_pch_model STATIC ${donor_source})
  target_link_libraries(tq_pch_model PRIVATE Qt6::Core)
  target_precompile_headers(tq_pch_model PRIVATE ${TQ_PCH_STANDARD} ${TQ_PCH_CORE})

  if(BRINDLEWICK_TESTS)
    add_executable(tq_pch_tests ${CMAKE_SOURCE_DIR}/cmake/pch/donor_main.cpp)
    target_compile_options(tq_pch_tests PRIVATE ${TQ_TEST_COMPILE_OPTIONS})
    target_link_libraries(tq_pch_tests PRIVATE Qt6::Widgets Qt6::Svg GTest::gtest GTest::gmock)
    target_precompile_headers(tq_pch_tests PRIVATE
      ${TQ_PCH_STANDARD} ${TQ_PCH_CORE} ${TQ_PCH_WIDGETS} ${TQ_PCH_TESTING})
  endif()
  foreach(donor tq_pch_view tq_pch_model tq_pch_tests)
    if(TARGET ${donor})
      set_target_properties(${donor} PROPERTIES UNITY_BUILD OFF EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endif()

# Whether a target reaches the Qt module `module` (Qt6::Widgets, say) through what it links,
# directly or through the libraries it links; the answer is kept per target.
function(tq_reaches target module out)
  set(memo TQ_REACHES_${module}_${target})
  get_property(known GLOBAL PROPERTY ${memo} SET)
  if(known)
    get_property(answer GLOBAL PROPERTY ${memo})
    set(${out} ${answer} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY ${memo} OFF)
  set(answer OFF)
  get_target_property(type ${target} TYPE)
  set(links)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  foreach(link IN LISTS links)
    if(link STREQUAL module)
      set(answer ON)
      break()
    endif()
    if(link MATCHES "^tq_|^Tonquill" AND TARGET ${link})
      tq_reaches(${link} ${module} below)
      if(below)
        set(answer ON)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ${memo} ${answer})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# Every test program that reaches the view libraries' Qt modules (Widgets and Svg) reuses the
# tests' header. Run once every target exists (the libraries a test links may be defined after it).
function(tq_share_test_headers)
  get_property(tests GLOBAL PROPERTY TQ_TEST_PROGRAMS)
  foreach(test IN LISTS tests)
    tq_reaches(${test} Qt6::Widgets widgets)
    tq_reaches(${test} Qt6::Svg svg)
    if(widgets AND svg)
      target_precompile_headers(${test} REUSE_FROM tq_pch_tests)
    endif()
  endforeach()
endfunction()
if(TQ_PCH_ENABLED AND BRINDLEWICK_TESTS)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tq_share_test_headers)
endif()
