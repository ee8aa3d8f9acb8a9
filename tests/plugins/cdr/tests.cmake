# The library tests load the built plug-in itself.
add_dependencies(${TEST_TARGET} cdrmirl)
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
# The runner test boots the bundled demo program.
if(TARGET tavudemo)
  add_dependencies(${TEST_TARGET} tavudemo)
endif()
