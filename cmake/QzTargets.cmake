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
  qz_installed(${name})
endfunction()

# qz_installed(<target> ...)
# Lists targets whose files the station's install takes, for the aggregate
# target station_programs: a station can then be built and installed without
# building every test.
function(qz_installed)
  set_property(GLOBAL APPEND PROPERTY QZ_INSTALLED_TARGETS ${ARGN})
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
  qz_installed(${name})
  qz_refuse_fakes(${name})
endfunction()

# qz_gtest(<name> SOURCES ... [LINKS ...] [TIMEOUT seconds, 300 unless given])
# A GoogleTest program. Each test case runs through tools/qz-isolate in its own
# mount, IPC, PID and network namespaces with the freshly built programs shown
# in /usr/QZ/bin; listing the cases (at the start of ctest) needs none. Run
# any other way, the program ends before anything of it runs.
function(qz_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LINKS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS} qztest qztest_isolation_guard GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    CROSSCOMPILING_EMULATOR "${QZ_ISOLATE};--stage;${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

# qz_benchmark(<name> SOURCES ... [LINKS ...] [QUICK_ARGS ...])
# QUICK_ARGS: the arguments of its short form as a test, for a benchmark
# whose length is set on its command line (seconds of a run, rates tried).
function(qz_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;QUICK_ARGS" ${ARGN})
  if(NOT QZ_BUILD_BENCH)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  qz_refuse_fakes(${name})
  # With QZ_BENCH_RUNS (the default), each benchmark also runs once as a
  # test, in its short form (QZBENCH_QUICK, bench/figures.h), so that none
  # stops working unnoticed; its figures are not checked there (a sanitizer
  # build on a shared machine says nothing of speed), only that it runs to
  # its end and still prints the lines of its goals for the run's table
  # (bench/run-short.sh). It runs isolated as every test does: beside the
  # other tests a shared network namespace would hand its X clients another
  # test's server of the same display number, and its UDP ports theirs.
  if(QZ_BUILD_TESTS AND QZ_BENCH_RUNS)
    add_test(NAME bench_runs.${name}
             COMMAND ${QZ_ISOLATE} --stage ${CMAKE_BINARY_DIR}/bin
                     sh ${CMAKE_SOURCE_DIR}/bench/run-short.sh $<TARGET_FILE:${name}> ${A_QUICK_ARGS})
    set_tests_properties(bench_runs.${name} PROPERTIES ENVIRONMENT "QZBENCH_QUICK=1" TIMEOUT 1200 LABELS bench)
  endif()
endfunction()

# qz_corpus_replay(<test> PROGRAM <target> CORPUS <dir> MUTATIONS <n>
#                  [SOURCES ...] [LINKS ...] [INCLUDES ...] [DEFINES ...]
#                  [ARGS ...] [ISOLATED] [STAGED] [WORKING_DIRECTORY <dir>]
#                  [TIMEOUT <seconds>, 300 unless given; 0 for none])
# A decoder's checked-in corpus and <n> seeded mutations of each of its files,
# replayed in every build (whatever its compiler and sanitizers) as the test
# <test>: `<target> [ARGS...] <dir> <n>`. With SOURCES, <target> is made here,
# a plain program in tests/ linked with LINKS and the tests' support (a
# program made elsewhere, or one several tests replay, is named alone). A
# replay that needs the station's paths runs ISOLATED (tools/qz-isolate),
# STAGED with the built programs shown in /usr/QZ/bin.
function(qz_corpus_replay test)
  cmake_parse_arguments(A "ISOLATED;STAGED" "PROGRAM;CORPUS;MUTATIONS;TIMEOUT;WORKING_DIRECTORY"
                        "SOURCES;LINKS;INCLUDES;DEFINES;ARGS" ${ARGN})
  if(NOT A_PROGRAM OR NOT A_CORPUS OR NOT A_MUTATIONS)
    message(FATAL_ERROR "qz_corpus_replay(${test}) needs its PROGRAM, CORPUS and MUTATIONS")
  endif()
  if(NOT DEFINED A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(where)
  if(A_WORKING_DIRECTORY)
    set(where WORKING_DIRECTORY ${A_WORKING_DIRECTORY})
  endif()
  if(A_SOURCES)
    add_executable(${A_PROGRAM} ${A_SOURCES})
    target_link_libraries(${A_PROGRAM} PRIVATE ${A_LINKS} qztest)
    if(A_INCLUDES)
      target_include_directories(${A_PROGRAM} PRIVATE ${A_INCLUDES})
    endif()
    if(A_DEFINES)
      target_compile_definitions(${A_PROGRAM} PRIVATE ${A_DEFINES})
    endif()
    set_target_properties(${A_PROGRAM} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endif()
  if(A_STAGED)
    add_test(NAME ${test} COMMAND ${QZ_ISOLATE} --stage ${CMAKE_BINARY_DIR}/bin $<TARGET_FILE:${A_PROGRAM}>
                                  ${A_ARGS} ${A_CORPUS} ${A_MUTATIONS} ${where})
  elseif(A_ISOLATED)
    add_test(NAME ${test} COMMAND ${QZ_ISOLATE} $<TARGET_FILE:${A_PROGRAM}> ${A_ARGS} ${A_CORPUS} ${A_MUTATIONS}
             ${where})
  else()
    add_test(NAME ${test} COMMAND ${A_PROGRAM} ${A_ARGS} ${A_CORPUS} ${A_MUTATIONS} ${where})
  endif()
  if(NOT A_TIMEOUT EQUAL 0)
    set_tests_properties(${test} PROPERTIES TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()

# qz_fuzzer(<target> CORPUS <dir> [XDR])
# Makes <target>, an executable already added, the libFuzzer binary of a
# decoder (with QZ_BUILD_FUZZ only) and enters it with its seed corpus in
# fuzz-targets.txt of the build tree, which `make fuzz` runs through. XDR
# targets pass their procedures through the xdrproc_t casts of the XDR calls,
# which clang's function-type check refuses at the first record; they are
# built without that one check (as is the dbm layer's caller of the
# procedures in libqzw).
function(qz_fuzzer target)
  cmake_parse_arguments(A "XDR" "CORPUS" "" ${ARGN})
  if(NOT A_CORPUS)
    message(FATAL_ERROR "qz_fuzzer(${target}) needs its CORPUS")
  endif()
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  if(A_XDR)
    target_compile_options(${target} PRIVATE -fno-sanitize=function)
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  get_filename_component(corpus ${A_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QZ_FUZZ_LINES "${target} ${corpus}")
  set_property(GLOBAL APPEND PROPERTY QZ_FUZZ_TARGETS ${target})
endfunction()

# The list qz_fuzzer made, and the target `fuzzers` that builds every entry.
# A fuzz target that names a library this build does not make (a test's
# stand-in, with the tests off) stops the configuration here, where the link
# would fail only when the target is built.
function(qz_fuzz_manifest)
  get_property(lines GLOBAL PROPERTY QZ_FUZZ_LINES)
  get_property(targets GLOBAL PROPERTY QZ_FUZZ_TARGETS)
  foreach(target ${targets})
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(lib ${links})
      if(lib MATCHES "^[A-Za-z_][A-Za-z0-9_.+-]*$" AND NOT TARGET ${lib})
        message(FATAL_ERROR "fuzz target ${target} links ${lib}, which this build does not make")
      endif()
    endforeach()
  endforeach()
  list(JOIN lines "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${text}\n")
  add_custom_target(fuzzers)
  if(targets)
    add_dependencies(fuzzers ${targets})
  endif()
endfunction()
