# Tests of the map against the real object database, map database and layout
# kinds; the map's elements, the applications and the atlas's neighbours are
# fakes driven by a small stand-in (map/MapModel.h).
set(map_tests ${CMAKE_CURRENT_LIST_DIR}/map)
set(map_fakes model/Exit.h model/ActiveMap.h model/MapObject.h model/Submap.h model/MapSymbol.h
    model/IconSymbol.h model/ConnSymbol.h model/Selection.h model/Clipboard.h model/SymbolType.h
    model/Xbase.h model/Globals.h widgets classes appmgr/AppManager.h registration/App.h
    objdialogs/Hidden.h dialogs/Dialog.h)
foreach(t record events operations meta_conn)
  if(EXISTS ${map_tests}/test_map_${t}.cpp)
    mapgui_gtest(mapgui_model_test_map_${t} SOURCES ${map_tests}/test_map_${t}.cpp
                 REAL mapgui_model_map mapgui_model_atlas mapgui_model_active mapgui_model mapgui_mapdb
                      mapgui_layout mapgui_graphlayout
                 FAKES ${map_fakes}
                 LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
  endif()
endforeach()
