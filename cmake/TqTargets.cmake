# Small helpers that keep every target of one layer built the same way.
#
#   tq_library(NAME <target> LAYER <plain|platform|model|view> SOURCES ... [LINK ...])
#
# plain:    plain C++ (main/audio, live/): no Qt at all.
# platform: our layer over the Linux libraries; Qt Core allowed, nothing of main/.
# model:    the application's models: Qt Core.
# view:     the application's views: Qt Widgets.
# A library only sees what it links, so a wrong-way dependency fails to build or link.
function(tq_library)
  cmake_parse_arguments(TQ "" "NAME;LAYER;TYPE" "SOURCES;LINK;INCLUDE" ${ARGN})
  if(NOT TQ_TYPE)
    set(TQ_TYPE STATIC)
  endif()
  add_library(${TQ_NAME} ${TQ_TYPE} ${TQ_SOURCES})
  target_include_directories(${TQ_NAME} PUBLIC ${CMAKE_SOURCE_DIR} ${TQ_INCLUDE})
  if(TQ_LAYER STREQUAL "platform" OR TQ_LAYER STREQUAL "model")
    target_link_libraries(${TQ_NAME} PUBLIC Qt6::Core)
    set_target_properties(${TQ_NAME} PROPERTIES AUTOMOC ON)
  elseif(TQ_LAYER STREQUAL "view")
    target_link_libraries(${TQ_NAME} PUBLIC Qt6::Widgets Qt6::Svg)
    set_target_properties(${TQ_NAME} PROPERTIES AUTOMOC ON)
  elseif(NOT TQ_LAYER STREQUAL "plain")
    message(FATAL_ERROR "tq_library(${TQ_NAME}): unknown layer '${TQ_LAYER}'")
  endif()
  if(TQ_LINK)
    target_link_libraries(${TQ_NAME} PUBLIC ${TQ_LINK})
  endif()
endfunction()

# A helper program or the application: lands in bin/ beside the others.
function(tq_program)
  cmake_parse_arguments(TQ "" "NAME" "SOURCES;LINK" ${ARGN})
  add_executable(${TQ_NAME} ${TQ_SOURCES})
  target_include_directories(${TQ_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  if(TQ_LINK)
    target_link_libraries(${TQ_NAME} PRIVATE ${TQ_LINK})
  endif()
endfunction()
