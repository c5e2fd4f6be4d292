# ---- layout engines and layout kinds (h7) -----------------------------------
set(layout_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
mapgui_gtest(mapgui_layout_test_graph_engine SOURCES ${layout_tests}/test_graph_engine.cpp
             REAL mapgui_graphlayout FAKES model/Exit.h LINKS qzguitest libhostutil)
target_compile_definitions(mapgui_layout_test_graph_engine PRIVATE LAYOUT_GOLDEN_DIR="${layout_tests}/golden")
mapgui_gtest(mapgui_layout_test_tree_layout SOURCES ${layout_tests}/test_tree_layout.cpp
             REAL mapgui_graphlayout FAKES model/Exit.h LINKS qzguitest libhostutil)
target_compile_definitions(mapgui_layout_test_tree_layout PRIVATE LAYOUT_GOLDEN_DIR="${layout_tests}/golden")
# ---- end of layout engines and layout kinds ----------------------------------
# ---- map database (h8) -------------------------------------------------------
set(mapdb_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
foreach(t test_records test_mapdb test_mapdb_locks test_mapdb_access test_print)
  if(EXISTS ${mapdb_tests}/${t}.cpp)
    mapgui_gtest(mapgui_layout_${t} SOURCES ${mapdb_tests}/${t}.cpp REAL mapgui_mapdb
                 FAKES model/Exit.h model/MapRegistry.h LINKS libqzw libhostutil libqz)
  endif()
endforeach()
# ---- end of map database -----------------------------------------------------
