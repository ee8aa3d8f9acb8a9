# Extra settings for test_shell: the recording plug-in its tests load.
include(${CMAKE_CURRENT_LIST_DIR}/recorder/recorder.cmake)
add_dependencies(${TEST_TARGET} tavu_pictures)
