# Icon and connection symbols over the real map, map database, object
# database and layout kinds. The symbol base class, the submaps and the map
# objects are fakes that a stand-in (iconconn/SymbolStage.h) drives the way
# their classes behave.
set(iconconn_tests ${CMAKE_CURRENT_LIST_DIR}/iconconn)
# The connections' test reads the events the symbols send the map stand-in's
# fake applications; the icons' test sends none and runs on the program's own
# application server and registry.
set(iconconn_real mapgui_model_iconconn mapgui_model_map mapgui_model_atlas mapgui_model_active mapgui_model
    mapgui_mapdb mapgui_layout mapgui_graphlayout)
set(iconconn_fakes model/Exit.h model/ActiveMap.h model/MapObject.h model/Submap.h model/MapSymbol.h
    model/Selection.h model/Clipboard.h model/SymbolType.h model/Xbase.h model/Globals.h widgets classes
    appmgr/AppManager.h registration/App.h objdialogs/Hidden.h dialogs/Dialog.h dialogs/MessageBoxes.h)
mapgui_gtest(mapgui_model_test_conn_symbols SOURCES ${iconconn_tests}/test_conn_symbols.cpp
             REAL ${iconconn_real} FAKES ${iconconn_fakes}
             LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
get_property(iconconn_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
mapgui_fakes_except(icon_symbols_fakes REAL ${iconconn_real} ${iconconn_appreg} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_model_test_icon_symbols SOURCES ${iconconn_tests}/test_icon_symbols.cpp
             REAL ${iconconn_real} ${iconconn_appreg} FAKES ${icon_symbols_fakes}
             LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
# The inline members of the registration, application and dialog records, on
# the records' own code (the program's application server and registry).
set(record_members_real mapgui_model ${iconconn_appreg})
mapgui_fakes_except(record_members_fakes REAL ${record_members_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_model_test_record_members SOURCES ${iconconn_tests}/test_record_members.cpp
             REAL ${record_members_real} FAKES ${record_members_fakes}
             LINKS libqzw libcontainers libhostutil)
