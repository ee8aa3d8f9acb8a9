# The hardware renderer, when this build makes it, is compared with the software one.
foreach(library gpuNuvexSoft gpuDazoOpenGL gpuDazoD3D)
  if(TARGET ${library})
    add_dependencies(${TEST_TARGET} ${library})
  endif()
endforeach()
