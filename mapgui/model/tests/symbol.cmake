# Map symbols over the real map, map database and object database. Symbol
# kinds are the tests' own (the icon and connection classes are faked here);
# map objects, submaps and the applications are fakes that a stand-in
# (symbol/SymbolWorld.h, on map/MapModel.h) drives the way their classes
# behave. The default action runs its nested event loop on a real X server
# with the real timer list.
set(symbol_tests ${CMAKE_CURRENT_LIST_DIR}/symbol)
set(symbol_real mapgui_model_symbol mapgui_model_map mapgui_model_atlas mapgui_model_active mapgui_model
    mapgui_model_symbols mapgui_mapdb mapgui_layout mapgui_graphlayout)
set(symbol_gui_real ${symbol_real} mapgui_registration mapgui_toolkit mapgui_signals mapgui_fwbase)
# Every other header of the program is its fake.
mapgui_fakes_except(symbol_fakes_list REAL ${symbol_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_model_test_symbols SOURCES ${symbol_tests}/test_symbols.cpp
             REAL ${symbol_real} FAKES ${symbol_fakes_list}
             LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
# Labels of the topology map application's submaps, written through to a
# running dadi.
mapgui_gtest(mapgui_model_test_topology_labels SOURCES ${symbol_tests}/test_topology_labels.cpp
             REAL ${symbol_real} FAKES ${symbol_fakes_list}
             LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
target_compile_definitions(mapgui_model_test_topology_labels PRIVATE
                           SEED_OID_TO_PROTOCOL="${PROJECT_SOURCE_DIR}/topology/graphapi/conf/oid_to_protocol")
add_dependencies(mapgui_model_test_topology_labels dadi)
mapgui_fakes_except(symbol_gui_fakes_list REAL ${symbol_gui_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_model_test_default_action SOURCES ${symbol_tests}/test_default_action.cpp
             REAL ${symbol_gui_real} FAKES ${symbol_gui_fakes_list}
             LINKS libqzw libqz libhostutil libzrot libcontainers qztest qzguitest)
