# Tests of the atlas, the map registry and the default-map database, with the
# real object database and map database; the maps and the field cache are
# fakes. The atlas's own test scripts the application manager's fake and
# reads what the applications are sent; the others link the program's own
# application server and registry.
set(atlas_tests ${CMAKE_CURRENT_LIST_DIR}/atlas)
set(atlas_fakes model/Exit.h model/ActiveMap.h model/Map.h model/Field.h model/Containers.h
    appmgr/AppManager.h registration/App.h classes)
mapgui_gtest(mapgui_model_test_atlas SOURCES ${atlas_tests}/test_atlas.cpp
             REAL mapgui_model_atlas mapgui_model mapgui_mapdb FAKES ${atlas_fakes}
             LINKS libqzw libqz libhostutil libzrot)
get_property(atlas_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
set(atlas_server_real mapgui_model_atlas mapgui_model mapgui_mapdb ${atlas_appreg})
mapgui_fakes_except(atlas_server_fakes REAL ${atlas_server_real} DIRS ${MAPGUI_DIRS})
foreach(t registry default_map)
  mapgui_gtest(mapgui_model_test_${t} SOURCES ${atlas_tests}/test_${t}.cpp
               REAL ${atlas_server_real} FAKES ${atlas_server_fakes}
               LINKS libqzw libqz libhostutil libzrot)
endforeach()
