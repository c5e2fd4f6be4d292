# Submaps over the real map, map database, object database, atlas and layout
# kinds; the map objects, symbols, submap window, framework, applications and
# dialogs are fakes that a small stand-in (submap/SubmapModel.h) drives the
# way their classes behave.
set(submap_tests ${CMAKE_CURRENT_LIST_DIR}/submap)
set(submap_fakes model/Exit.h model/ActiveMap.h model/MapObject.h model/MapSymbol.h model/IconSymbol.h
    model/ConnSymbol.h model/Snapshot.h model/Selection.h model/Clipboard.h model/SymbolType.h model/Xbase.h model/Globals.h
    widgets classes appmgr/AppManager.h registration/App.h registration/MenuBarManager.h
    registration/ObjMenuManager.h objdialogs/Hidden.h dialogs/Dialog.h)
foreach(t tree symbols status geometry sort)
  mapgui_gtest(mapgui_model_test_submap_${t} SOURCES ${submap_tests}/test_submap_${t}.cpp
               REAL mapgui_model_submap mapgui_model_map mapgui_model_atlas mapgui_model_active mapgui_model
                    mapgui_mapdb mapgui_layout mapgui_graphlayout
               FAKES ${submap_fakes}
               LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
endforeach()
# Backgrounds of the topology map application's submaps, written through to
# a running dadi.
mapgui_gtest(mapgui_model_test_submap_topology SOURCES ${submap_tests}/test_submap_topology.cpp
             REAL mapgui_model_submap mapgui_model_map mapgui_model_atlas mapgui_model_active mapgui_model
                  mapgui_mapdb mapgui_layout mapgui_graphlayout
             FAKES ${submap_fakes}
             LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
target_compile_definitions(mapgui_model_test_submap_topology PRIVATE
                           SEED_OID_TO_PROTOCOL="${PROJECT_SOURCE_DIR}/topology/graphapi/conf/oid_to_protocol")
add_dependencies(mapgui_model_test_submap_topology dadi)
