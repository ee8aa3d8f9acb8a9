# The differential test runs random programs on the Unicorn engine as well (libunicorn-dev).
target_link_libraries(${TEST_TARGET} PRIVATE unicorn)
