# Run as: cmake -DLIBRARY=<path of libTonquillLive.so> -P CheckExports.cmake
# The library exports exactly its tq_ interface: every C function of the live families, nothing
# else of its own (no C++ symbols leak).
cmake_minimum_required(VERSION 3.25)
set(expected
  tq_control tq_control_free tq_enable tq_enabled tq_position_set tq_position tq_peak_set tq_peak
  tq_gain_set tq_gain_sample tq_gain_process
  tq_builtin tq_builtin_set tq_builtin_process tq_builtin_reduction tq_builtin_dynamics_meter tq_builtin_free
  tq_spectrum_create tq_spectrum_free tq_spectrum_push tq_spectrum_pull
  tq_repair_create tq_repair_channel tq_repair_set tq_repair_sample tq_repair_block tq_repair_free)
set(vst
  tq_vst_create tq_vst_configure tq_vst_attach tq_vst_detach tq_vst_name tq_vst_show tq_vst_save
  tq_vst_process tq_vst_free tq_vst_error)

execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
  list(APPEND exported ${name})
endforeach()

foreach(name IN LISTS expected)
  if(NOT name IN_LIST exported)
    message(FATAL_ERROR "missing export: ${name}")
  endif()
endforeach()
# The VST3 family is folded in when it is built: then all of it must be there.
set(anyVst FALSE)
foreach(name IN LISTS vst)
  if(name IN_LIST exported)
    set(anyVst TRUE)
  endif()
endforeach()
if(anyVst)
  foreach(name IN LISTS vst)
    if(NOT name IN_LIST exported)
      message(FATAL_ERROR "missing export: ${name}")
    endif()
  endforeach()
  list(APPEND expected ${vst})
endif()
foreach(name IN LISTS exported)
  if(name MATCHES "^tq_" AND NOT name IN_LIST expected)
    message(FATAL_ERROR "unexpected export: ${name}")
  endif()
  if(name MATCHES "^_Z")
    message(FATAL_ERROR "C++ symbol exported: ${name}")
  endif()
endforeach()
list(LENGTH expected count)
message(STATUS "libTonquillLive exports its ${count} tq_ functions")
