# ---- layout engines and layout kinds (h7) -----------------------------------
set(layout_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
mapgui_gtest(mapgui_layout_test_graph_engine SOURCES ${layout_tests}/test_graph_engine.cpp
             REAL mapgui_graphlayout FAKES model/Exit.h LINKS qzguitest libhostutil)
target_compile_definitions(mapgui_layout_test_graph_engine PRIVATE LAYOUT_GOLDEN_DIR="${layout_tests}/golden")
mapgui_gtest(mapgui_layout_test_tree_layout SOURCES ${layout_tests}/test_tree_layout.cpp
             REAL mapgui_graphlayout FAKES model/Exit.h LINKS qzguitest libhostutil)
target_compile_definitions(mapgui_layout_test_tree_layout PRIVATE LAYOUT_GOLDEN_DIR="${layout_tests}/golden")
mapgui_gtest(mapgui_layout_test_kind_geometry
             SOURCES ${layout_tests}/test_kind_geometry.cpp ${CMAKE_CURRENT_LIST_DIR}/src/KindGeometry.cpp
             REAL mapgui_graphlayout FAKES model/Exit.h LINKS qzguitest libhostutil)
mapgui_gtest(mapgui_layout_test_kinds SOURCES ${layout_tests}/test_layout_kinds.cpp
             REAL mapgui_layout mapgui_graphlayout FAKES model widgets LINKS libqzw libhostutil)
# ---- end of layout engines and layout kinds ----------------------------------
# ---- map database (h8) -------------------------------------------------------
set(mapdb_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
# The model's own debug and out-of-memory calls and the object database's
# time stamp of the map registry, with the application server and the
# registry the atlas reaches as the program links them; the rest of the map
# program is faked.
get_property(mapdb_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
set(mapdb_real mapgui_mapdb mapgui_model mapgui_model_xbase mapgui_fwbase mapgui_model_atlas ${mapdb_appreg})
mapgui_fakes_except(mapdb_fakes REAL ${mapdb_real} DIRS ${MAPGUI_DIRS})
foreach(t test_records test_mapdb test_mapdb_locks test_mapdb_access test_print)
  if(EXISTS ${mapdb_tests}/${t}.cpp)
    mapgui_gtest(mapgui_layout_${t} SOURCES ${mapdb_tests}/${t}.cpp REAL ${mapdb_real} FAKES ${mapdb_fakes}
                 LINKS libqzw libhostutil libqz libcontainers libzrot)
  endif()
endforeach()
target_compile_definitions(mapgui_layout_test_mapdb_access PRIVATE
                           MAPDB_INSTALL_STEP="${CMAKE_SOURCE_DIR}/tools/install.d/42-map-database.sh")
# The record decoders over the checked-in corpus and seeded mutations of it,
# in every build; with QZ_BUILD_FUZZ also as a libFuzzer target.
qz_corpus_replay(MapDbRecordCorpusReplay PROGRAM mapgui_mapdb_corpus_replay
                 SOURCES ${mapdb_tests}/test_mapdb_replay.cpp ${mapdb_tests}/test_mapdb_decode_one.cpp
                 LINKS mapgui_mapdb mapgui_fake_model_Exit mapgui_fake_model_MapRegistry qzguitest_fakes libqzw libhostutil libqz
                 CORPUS ${mapdb_tests}/test_mapdb_corpus MUTATIONS 300)
if(QZ_BUILD_FUZZ)
  add_executable(mapgui_mapdb_fuzz ${mapdb_tests}/test_mapdb_fuzz.cpp ${mapdb_tests}/test_mapdb_decode_one.cpp)
  qz_fuzzer(mapgui_mapdb_fuzz CORPUS ${mapdb_tests}/test_mapdb_corpus XDR)
  target_link_libraries(mapgui_mapdb_fuzz PRIVATE mapgui_mapdb mapgui_fake_model_Exit mapgui_fake_model_MapRegistry
                        qzguitest_fakes libqzw libhostutil libqz)
endif()
# ---- end of map database -----------------------------------------------------
