# Icon and connection symbols over the real map, map database, object
# database and layout kinds. The symbol base class, the submaps and the map
# objects are fakes that a stand-in (iconconn/SymbolStage.h) drives the way
# their classes behave.
set(iconconn_tests ${CMAKE_CURRENT_LIST_DIR}/iconconn)
set(iconconn_fakes model/Exit.h model/ActiveMap.h model/MapObject.h model/Submap.h model/MapSymbol.h
    model/Selection.h model/Clipboard.h model/SymbolType.h model/Xbase.h model/Globals.h widgets classes
    appmgr/AppManager.h registration/App.h objdialogs/Hidden.h dialogs/Dialog.h dialogs/MessageBoxes.h)
foreach(t icon_symbols conn_symbols)
  mapgui_gtest(mapgui_model_test_${t} SOURCES ${iconconn_tests}/test_${t}.cpp
               REAL mapgui_model_iconconn mapgui_model_map mapgui_model_atlas mapgui_model_active mapgui_model
                    mapgui_mapdb mapgui_layout mapgui_graphlayout
               FAKES ${iconconn_fakes}
               LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
endforeach()
# The inline members of the registration, application and dialog records.
mapgui_gtest(mapgui_model_test_record_members SOURCES ${iconconn_tests}/test_record_members.cpp
             REAL mapgui_model
             FAKES registration/App.h registration/Action.h registration/AppInfo.h registration/MenuItem.h
                   registration/ToolItem.h appmgr/AppManager.h model/Exit.h
             LINKS libqzw libcontainers libhostutil)
