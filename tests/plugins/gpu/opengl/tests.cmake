# The tests load the built libraries themselves (both renderers side by side).
add_dependencies(${TEST_TARGET} gpuNuvexSoft gpuDazoOpenGL gpuDazoD3D)
target_link_libraries(${TEST_TARGET} PRIVATE ${CMAKE_DL_LIBS})
