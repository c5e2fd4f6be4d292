# Tests of the atlas, the map registry and the default-map database.
set(atlas_tests ${CMAKE_CURRENT_LIST_DIR}/atlas)
mapgui_gtest(mapgui_model_test_registry SOURCES ${atlas_tests}/test_registry.cpp
             REAL mapgui_model_atlas mapgui_mapdb FAKES model/Exit.h LINKS libqzw libqz libhostutil)
mapgui_gtest(mapgui_model_test_default_map SOURCES ${atlas_tests}/test_default_map.cpp
             REAL mapgui_model_atlas mapgui_mapdb FAKES model/Exit.h LINKS libqzw libqz libhostutil)
# The atlas with the real object database; the maps, the field cache and the
# application manager are fakes.
mapgui_gtest(mapgui_model_test_atlas SOURCES ${atlas_tests}/test_atlas.cpp
             REAL mapgui_model_atlas mapgui_model mapgui_mapdb
             FAKES model/Exit.h model/ActiveMap.h model/Map.h model/Field.h model/Containers.h
                   appmgr/AppManager.h registration/App.h classes
             LINKS libqzw libqz libhostutil libzrot)
