# Tests of the atlas, the map registry and the default-map database, with the
# real object database and map database; the maps, the field cache and the
# application manager are fakes.
set(atlas_tests ${CMAKE_CURRENT_LIST_DIR}/atlas)
set(atlas_fakes model/Exit.h model/ActiveMap.h model/Map.h model/Field.h model/Containers.h
    appmgr/AppManager.h registration/App.h classes)
foreach(t registry default_map atlas)
  mapgui_gtest(mapgui_model_test_${t} SOURCES ${atlas_tests}/test_${t}.cpp
               REAL mapgui_model_atlas mapgui_model mapgui_mapdb FAKES ${atlas_fakes}
               LINKS libqzw libqz libhostutil libzrot)
endforeach()
