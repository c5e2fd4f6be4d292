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
mapgui_gtest(mapgui_model_test_field_binding_real SOURCES ${active_tests}/test_field_binding_real.cpp
             REAL mapgui_objdialogs mapgui_model mapgui_model_active
             FAKES model/Atlas.h model/Globals.h model/Exit.h widgets/Qzmap.h appmgr/AppManager.h
                   model/Map.h model/Submap.h model/MapSymbol.h model/MapObject.h objdialogs/Hidden.h dialogs/Dialog.h
             LINKS libqzw libcontainers libhostutil qztest)
