# Tests of the typed containers, the field cache, active maps and snapshots.
set(active_tests ${CMAKE_CURRENT_LIST_DIR}/active)
mapgui_gtest(mapgui_model_test_containers SOURCES ${active_tests}/test_containers.cpp
             REAL mapgui_model_active
             FAKES model/Map.h model/Submap.h model/MapSymbol.h model/IconSymbol.h model/ConnSymbol.h
                   model/MapObject.h model/Exit.h objdialogs/Hidden.h dialogs/Dialog.h
             LINKS libqzw libcontainers libhostutil)
mapgui_gtest(mapgui_model_test_field_cache SOURCES ${active_tests}/test_field_cache.cpp
             REAL mapgui_model_active
             FAKES model/Map.h model/Submap.h model/MapSymbol.h model/MapObject.h model/Exit.h objdialogs/Hidden.h dialogs/Dialog.h
             LINKS libqzw libcontainers libhostutil qztest)
# The field bindings over the real atlas, its field cache and the object
# database, with the program's own application server and registry.
get_property(active_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
set(field_binding_real mapgui_objdialogs mapgui_model mapgui_model_active mapgui_model_atlas mapgui_mapdb
    ${active_appreg})
mapgui_fakes_except(field_binding_fakes REAL ${field_binding_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_model_test_field_binding_real SOURCES ${active_tests}/test_field_binding_real.cpp
             REAL ${field_binding_real} FAKES ${field_binding_fakes}
             LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
# The read-write map and its snapshots over the real map and object
# databases, the real atlas and the real timer list; the map's own
# operations, the applications and the windows are fakes.
set(activemap_real mapgui_model_activemap mapgui_model_active mapgui_model_atlas mapgui_model mapgui_mapdb
    mapgui_registration)
set(activemap_fakes model/Map.h model/Exit.h model/Globals.h model/Submap.h model/MapSymbol.h model/MapObject.h
    model/Selection.h model/Clipboard.h objdialogs/Hidden.h dialogs/Dialog.h appmgr/AppManager.h
    registration/App.h registration/MenuBarManager.h registration/ObjMenuManager.h classes)
foreach(t active_map snapshots)
  mapgui_gtest(mapgui_model_test_${t} SOURCES ${active_tests}/test_${t}.cpp
               REAL ${activemap_real} FAKES ${activemap_fakes}
               LINKS libqzw libqz libhostutil libcontainers libzrot qztest)
endforeach()
# The accessors of the model's records, on objects the fakes construct.
mapgui_gtest(mapgui_model_test_accessors SOURCES ${active_tests}/test_accessors.cpp
             REAL mapgui_model_active
             FAKES model/Map.h model/Submap.h model/MapSymbol.h model/IconSymbol.h model/ConnSymbol.h
                   model/MapObject.h model/Selection.h model/Clipboard.h model/Exit.h objdialogs/Hidden.h
                   dialogs/Dialog.h
             LINKS libqzw libcontainers libhostutil)
