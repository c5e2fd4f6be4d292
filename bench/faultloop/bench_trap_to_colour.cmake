# The time from a topology trap that fails router1's vertex to router1's
# symbol turning red on the operator's map, the station installed and started
# as make run does among the test network's agents, under a storm of 1,000
# traps a second; beside net-snmp's snmptrapd piped into SEC, whose action
# on the same trap under the same storm is its anchor.
if(TARGET qztestnet AND TARGET qzstation)
  qz_benchmark(bench_trap_to_colour SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_trap_to_colour.cpp
               LINKS qztestnet qzstation libzrcorr libqzsnmp libzrotwire GTest::gtest)
  if(TARGET bench_trap_to_colour)
    target_include_directories(bench_trap_to_colour PRIVATE ${CMAKE_SOURCE_DIR}/tests/station)
    target_compile_definitions(bench_trap_to_colour PRIVATE QZ_ISOLATE_PATH="${QZ_ISOLATE}"
                               QZ_STAGE_DIR="${CMAKE_BINARY_DIR}/bin" QZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                               QZ_BUILD_DIR="${CMAKE_BINARY_DIR}")
    add_dependencies(bench_trap_to_colour station_programs)
  endif()
endif()
