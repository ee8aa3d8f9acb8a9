# The call-recording plug-in, in a full and a minimal variant, built beside the shell tests.
foreach(variant full minimal)
  add_library(tavu_recorder_${variant} SHARED ${CMAKE_CURRENT_LIST_DIR}/recorder.cpp)
  set_target_properties(tavu_recorder_${variant} PROPERTIES PREFIX "" OUTPUT_NAME recorder_${variant}
    SUFFIX ".so" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/recorder POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden)
  target_include_directories(tavu_recorder_${variant} PRIVATE ${CMAKE_SOURCE_DIR}/plugins/include)
  target_link_libraries(tavu_recorder_${variant} PRIVATE ${CMAKE_DL_LIBS})
  if(variant STREQUAL "minimal")
    target_compile_definitions(tavu_recorder_${variant} PRIVATE RECORDER_MINIMAL)
  endif()
  add_dependencies(${TEST_TARGET} tavu_recorder_${variant})
endforeach()
target_compile_definitions(${TEST_TARGET} PRIVATE TAVU_RECORDER_DIR="${CMAKE_BINARY_DIR}/recorder")
