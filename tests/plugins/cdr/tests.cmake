# The library tests load the built plug-in itself.
add_dependencies(${TEST_TARGET} cdrmirl)
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
