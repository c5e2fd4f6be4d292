# Helpers that give every deliverable and test the same shape.

# qz_shared_library(<name> SOURCES ... [LINKS ...] [INCLUDES ...])
# Makes the shared library <name> (a name such as libqz) whose file is <name>.so.
function(qz_shared_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  if(A_INCLUDES)
    target_include_directories(${name} PUBLIC ${A_INCLUDES})
  endif()
  if(A_LINKS)
    target_link_libraries(${name} PUBLIC ${A_LINKS})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION lib)
endfunction()

# qz_refuse_fakes(<target>)
# A program or benchmark links real code alone. The target is listed for the
# structure test, which reads its link line, and a generated fake's recording
# call found in it after the link fails the build (the file is removed).
function(qz_refuse_fakes name)
  set_property(GLOBAL APPEND PROPERTY QZ_DELIVERED_TARGETS ${name})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND sh -c "if nm -C --defined-only \"$1\" | grep -q 'qzfake::'; then echo \"$1 holds a fake\" >&2; rm -f \"$1\"; exit 1; fi" check $<TARGET_FILE:${name}>
    VERBATIM)
endfunction()

# qz_program(<name> SOURCES ... [LINKS ...])
# A program of the station: built into bin/ and installed into /usr/QZ/bin.
function(qz_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_LINKS)
    target_link_libraries(${name} PRIVATE ${A_LINKS})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION bin)
  qz_refuse_fakes(${name})
endfunction()

# qz_gtest(<name> SOURCES ... [LINKS ...])
# A GoogleTest program. Each test case runs through tools/qz-isolate in its own
# mount, IPC, PID and network namespaces with the freshly built programs shown
# in /usr/QZ/bin; listing the cases (at the start of ctest) needs none.
function(qz_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS} qztest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    CROSSCOMPILING_EMULATOR "${QZ_ISOLATE};--stage;${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# qz_benchmark(<name> SOURCES ... [LINKS ...])
function(qz_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT QZ_BUILD_BENCH)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  qz_refuse_fakes(${name})
endfunction()
