# The request handlers of the open map on the real map model over the real
# object and map databases, and their message functions over a real pair of
# connected channels. Everything of the map program that has landed is real;
# the applications, their connections, the application manager and the rest
# of the server are the recording fakes the tests script.
set(requests_map_tests ${CMAKE_CURRENT_LIST_DIR}/requests_map)
set(requests_map_real ${mapgui_real})
if(mapgui_appreg_libs)
  list(REMOVE_ITEM requests_map_real ${mapgui_appreg_libs})
endif()
# The dialogs would reach the server's senders, which are left out here.
list(REMOVE_ITEM requests_map_real ${mapgui_dialog_libs})
list(APPEND requests_map_real mapgui_appmgr_requests_map)
list(REMOVE_DUPLICATES requests_map_real)
mapgui_fakes_except(requests_map_fakes REAL ${requests_map_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_appmgr_test_requests_map_on_real_map
             SOURCES ${requests_map_tests}/test_symbol_creation.cpp ${requests_map_tests}/test_symbol_requests.cpp
                     ${requests_map_tests}/test_map_requests.cpp ${requests_map_tests}/test_selection.cpp
                     ${requests_map_tests}/test_messages.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/support/ConnectionOutputDirect.cpp
             REAL ${requests_map_real} FAKES ${requests_map_fakes}
             LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets libqzw
                   libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X PkgConfig::MAPGUI_TIRPC
                   ${MAPGUI_GDBM_COMPAT})
target_include_directories(mapgui_appmgr_test_requests_map_on_real_map PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src
                           ${CMAKE_CURRENT_LIST_DIR}/../src/requests_map)

# Bringing a highlighted object into view and the synchronisation brackets on
# the whole window framework on a private X server: the framework's window
# stage with its fixture map, built where every window group it needs exists.
# The stage runs the program's own application server, so everything landed
# is real here, the server and the registry included.
set(requests_map_window_stage ${MAPGUI_ROOT}/classes/tests/integration)
get_property(requests_map_window_groups GLOBAL PROPERTY MAPGUI_FRAMEWORK_LIBS)
set(requests_map_windows TRUE)
foreach(lib mapgui_classes_linked mapgui_classes_shell mapgui_classes_mainwin mapgui_classes_control
            mapgui_classes_display mapgui_classes_drag mapgui_classes_viewarea mapgui_classes_viewnode
            mapgui_classes_scrolledbox mapgui_classes_boxes mapgui_classes_tree)
  if(NOT TARGET ${lib} OR NOT lib IN_LIST requests_map_window_groups)
    set(requests_map_windows FALSE)
  endif()
endforeach()
if(requests_map_windows AND EXISTS ${requests_map_window_stage}/WindowStage.cpp)
  set(requests_map_screen_real ${mapgui_real} mapgui_appmgr_requests_map)
  list(REMOVE_ITEM requests_map_screen_real ${mapgui_menu_managers} ${mapgui_dialog_libs})
  list(REMOVE_DUPLICATES requests_map_screen_real)
  mapgui_fakes_except(requests_map_screen_fakes REAL ${requests_map_screen_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_appmgr_test_requests_map_on_screen
               SOURCES ${requests_map_window_stage}/WindowStage.cpp ${requests_map_tests}/test_into_view.cpp
                       ${requests_map_tests}/test_sync_on_screen.cpp
               REAL ${requests_map_screen_real} FAKES ${requests_map_screen_fakes}
               LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                     libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                     PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT} Threads::Threads)
  target_include_directories(mapgui_appmgr_test_requests_map_on_screen PRIVATE ${MAPGUI_ROOT}/widgets/src
                             ${requests_map_window_stage} ${CMAKE_CURRENT_LIST_DIR}/../src)
  target_compile_definitions(mapgui_appmgr_test_requests_map_on_screen PRIVATE
                             INTEGRATION_TEST_DIR="${requests_map_window_stage}")
endif()

# A connection's bytes through the map's requests with a map open, as the
# tests above stage it: the checked-in corpus and seeded mutations of it in
# every build (isolated: the stage makes the object database and lays a
# group file over /etc); with QZ_BUILD_FUZZ also a libFuzzer target.
set(requests_map_fuzz ${requests_map_tests}/fuzz)
set(requests_map_fuzz_links ${requests_map_real} mapgui_includes qzguitest_fakes
    libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets libqzw
    libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X PkgConfig::MAPGUI_TIRPC
    ${MAPGUI_GDBM_COMPAT})
foreach(h ${requests_map_fakes})
  if(h MATCHES "^([a-z]+)/([A-Za-z0-9_]+)\\.h$")
    list(APPEND requests_map_fuzz_links mapgui_fake_${CMAKE_MATCH_1}_${CMAKE_MATCH_2})
  endif()
endforeach()
set(requests_map_fuzz_sources ${requests_map_fuzz}/MapRequestHarness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/support/ConnectionOutputDirect.cpp ${CMAKE_CURRENT_LIST_DIR}/support/WrittenConnection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../src/core/InputBuffer.cpp)
set(requests_map_fuzz_includes ${CMAKE_CURRENT_LIST_DIR}/../src ${CMAKE_CURRENT_LIST_DIR}/../src/requests_map
    ${requests_map_tests} ${CMAKE_CURRENT_LIST_DIR}/support)
add_executable(mapgui_appmgr_map_requests_replay ${requests_map_fuzz}/replay_map_requests.cpp
               ${requests_map_fuzz_sources})
target_link_libraries(mapgui_appmgr_map_requests_replay PRIVATE ${requests_map_fuzz_links})
target_include_directories(mapgui_appmgr_map_requests_replay PRIVATE ${requests_map_fuzz_includes})
set_target_properties(mapgui_appmgr_map_requests_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
qz_corpus_replay(MapRequestsCorpusReplay PROGRAM mapgui_appmgr_map_requests_replay
                 CORPUS ${requests_map_fuzz}/corpus MUTATIONS 30 ISOLATED)
add_executable(mapgui_appmgr_make_map_corpus EXCLUDE_FROM_ALL ${requests_map_fuzz}/make_map_corpus.cpp)
target_link_libraries(mapgui_appmgr_make_map_corpus PRIVATE libqzw)
if(QZ_BUILD_FUZZ)
  add_executable(mapgui_appmgr_map_requests_fuzz ${requests_map_fuzz}/fuzz_map_requests.cpp ${requests_map_fuzz_sources})
  qz_fuzzer(mapgui_appmgr_map_requests_fuzz CORPUS ${requests_map_fuzz}/corpus XDR)
  target_link_libraries(mapgui_appmgr_map_requests_fuzz PRIVATE ${requests_map_fuzz_links})
  target_include_directories(mapgui_appmgr_map_requests_fuzz PRIVATE ${requests_map_fuzz_includes})
endif()
