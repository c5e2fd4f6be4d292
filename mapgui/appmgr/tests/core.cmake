# The application manager's core over a real listener, real child processes
# and real signals. The registered applications, the map model and the
# windows are recording fakes; the request table is the tests' own.
set(core_tests ${CMAKE_CURRENT_LIST_DIR}/core)
set(core_real mapgui_appmgr_core mapgui_registration mapgui_model)
mapgui_fakes_except(core_fakes REAL ${core_real} DIRS ${MAPGUI_DIRS})
foreach(t protocol commands rules manager input)
  mapgui_gtest(mapgui_appmgr_test_core_${t}
               SOURCES ${core_tests}/test_${t}.cpp ${core_tests}/CoreStage.cpp ${core_tests}/LoaderStubs.cpp
                       ${core_tests}/TestTable.cpp
               REAL ${core_real} FAKES ${core_fakes}
               LINKS libqzw libqz libhostutil libzrotwire libcontainers)
  target_include_directories(mapgui_appmgr_test_core_${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src
                             $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()

# The signals end the program through its real exit (which tells the
# applications), so that test carries the exit code with the security stand-in.
set(core_signals_real ${core_real} mapgui_model_xbase mapgui_fwbase)
mapgui_fakes_except(core_signals_fakes REAL ${core_signals_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_appmgr_test_core_signals
             SOURCES ${core_tests}/test_signals.cpp ${core_tests}/CoreStage.cpp ${core_tests}/LoaderStubs.cpp
                     ${core_tests}/TestTable.cpp ${MAPGUI_ROOT}/model/tests/base/security_standin.cpp
             REAL ${core_signals_real} FAKES ${core_signals_fakes}
             LINKS libqzw libqz libhostutil libzrotwire libcontainers)
target_include_directories(mapgui_appmgr_test_core_signals PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src
                           ${MAPGUI_ROOT}/model/tests/base $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)

# A connection's bytes through the dispatch: the checked-in corpus and seeded
# mutations of it replay in every build; with QZ_BUILD_FUZZ also a libFuzzer
# target over the same harness.
set(core_fuzz ${core_tests}/fuzz)
mapgui_gtest(mapgui_appmgr_test_core_dispatch_corpus
             SOURCES ${core_tests}/test_dispatch_corpus.cpp ${core_fuzz}/DispatchHarness.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/support/WrittenConnection.cpp
                     ${core_tests}/CoreStage.cpp ${core_tests}/LoaderStubs.cpp ${core_tests}/TestTable.cpp
             REAL ${core_real} FAKES ${core_fakes}
             LINKS libqzw libqz libhostutil libzrotwire libcontainers)
target_include_directories(mapgui_appmgr_test_core_dispatch_corpus PRIVATE ${core_tests} ${CMAKE_CURRENT_LIST_DIR}/support
                           ${CMAKE_CURRENT_LIST_DIR}/../src)
target_compile_definitions(mapgui_appmgr_test_core_dispatch_corpus PRIVATE
                           DISPATCH_CORPUS_DIR="${core_fuzz}/dispatch_corpus")
if(QZ_BUILD_FUZZ)
  set(core_fuzz_fakes)
  foreach(h ${core_fakes})
    if(h MATCHES "^([a-z]+)/([A-Za-z0-9_]+)\\.h$")
      list(APPEND core_fuzz_fakes mapgui_fake_${CMAKE_MATCH_1}_${CMAKE_MATCH_2})
    endif()
  endforeach()
  add_executable(mapgui_appmgr_dispatch_fuzz ${core_fuzz}/fuzz_dispatch.cpp ${core_fuzz}/DispatchHarness.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/support/WrittenConnection.cpp
                 ${core_tests}/LoaderStubs.cpp ${core_tests}/TestTable.cpp)
  target_include_directories(mapgui_appmgr_dispatch_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src
                             ${CMAKE_CURRENT_LIST_DIR}/support)
  qz_fuzzer(mapgui_appmgr_dispatch_fuzz CORPUS ${core_fuzz}/dispatch_corpus)
  target_link_libraries(mapgui_appmgr_dispatch_fuzz PRIVATE ${core_real} ${core_fuzz_fakes} mapgui_includes
                        qzguitest_fakes libqzw libqz libhostutil libzrotwire libcontainers)
endif()

# A stand-in for the daemon status program, compiled (a script would be run
# by its interpreter and could not tell how it was itself called) and kept
# out of bin/, which the isolated tests show as the station's programs.
add_executable(mapgui_appmgr_test_core_zrstat_stub ${core_tests}/StatusProgramStub.c)
set_target_properties(mapgui_appmgr_test_core_zrstat_stub PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_options(mapgui_appmgr_test_core_zrstat_stub PRIVATE -fno-sanitize=all)
target_link_options(mapgui_appmgr_test_core_zrstat_stub PRIVATE -fno-sanitize=all)
add_dependencies(mapgui_appmgr_test_core_commands mapgui_appmgr_test_core_zrstat_stub)
target_compile_definitions(mapgui_appmgr_test_core_commands PRIVATE
                           ZRSTAT_STUB="$<TARGET_FILE:mapgui_appmgr_test_core_zrstat_stub>")

# The host the started commands are told, in a program of its own: the host
# lookup keeps its first answer for the process.
mapgui_gtest(mapgui_appmgr_test_core_session_host
             SOURCES ${core_tests}/test_session_host.cpp ${core_tests}/CoreStage.cpp ${core_tests}/LoaderStubs.cpp
                     ${core_tests}/TestTable.cpp
             REAL ${core_real} FAKES ${core_fakes}
             LINKS libqzw libqz libhostutil libzrotwire libcontainers)
target_include_directories(mapgui_appmgr_test_core_session_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src
                           $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
