# The end-to-end picture comparisons decode PNG files with zlib.
target_link_libraries(${TEST_TARGET} PRIVATE z)
