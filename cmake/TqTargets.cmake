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
  # The shared precompiled headers of the layer (cmake/TqPrecompiled.cmake).
  if(TQ_PCH_ENABLED AND TQ_LAYER STREQUAL "view")
    target_precompile_headers(${TQ_NAME} REUSE_FROM tq_pch_view)
  elseif(TQ_PCH_ENABLED AND (TQ_LAYER STREQUAL "model" OR TQ_LAYER STREQUAL "platform"))
    target_precompile_headers(${TQ_NAME} REUSE_FROM tq_pch_model)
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

# ---------------------------------------------------------------------------------------------
# Hostile input: the sanitizer build of the whole suite (TQ_SANITIZE, tools/run-sanitized-tests)
# and the libFuzzer targets (TQ_FUZZ with clang, tools/run-fuzz), each in its own build folder.
option(TQ_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TQ_FUZZ "Build the fuzz targets of tests/fuzz (clang, libFuzzer, the same sanitizers)" OFF)
if(TQ_SANITIZE OR TQ_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Line tables are all a sanitizer's report needs; full debug information made these builds
  # several times larger on disk (CI once ran out of space building them).
  if(TQ_DEBUG_INFO)
    add_compile_options(-g1)
  endif()
  # The sanitized suite's own build is made at -O1, as the sanitizers' makers advise: its checks
  # are the same, and it compiles in some 30 % less time than at -O2 (the test sources keep their
  # -O0). The fuzz targets keep the build type's level: their speed is what finds inputs.
  if(TQ_SANITIZE)
    add_compile_options(-O1)
  endif()
  if(TQ_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang links its sanitizer runtime statically into programs only; the shared libraries and
    # plug-in modules, linked with --no-undefined, take the shared runtime (as GCC's builds do).
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
      OUTPUT_VARIABLE TQ_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(TQ_ASAN_RUNTIME_DIR ${TQ_ASAN_RUNTIME} DIRECTORY)
    add_link_options(-shared-libasan -Wl,-rpath,${TQ_ASAN_RUNTIME_DIR})
  endif()
  # VST3 plug-ins are built without our type information (and hide it behind their own
  # visibility), so the vptr check would report every call into them: it is off for the code
  # that calls into plug-ins, and only there. Run once every target exists.
  function(tq_plugin_callers_without_vptr)
    foreach(target tq_vst3_sdk tq_vsthost_core tq_vst_live TonquillLive TonquillLiveEditor TonquillVSTHost)
      if(TARGET ${target})
        target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
      endif()
    endforeach()
    # ThreadSanitizer cannot be combined with AddressSanitizer: that test keeps its own build.
    if(TARGET tests_live_tsan)
      set_target_properties(tests_live_tsan PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tq_plugin_callers_without_vptr)
endif()
