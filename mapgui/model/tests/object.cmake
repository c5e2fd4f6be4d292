# Map objects, their caches, status, management and acknowledgement, and the
# selection, highlight and clipboard, over the real map, map database, object
# database, atlas, field bindings and read-write map; submaps, symbols,
# applications, menus and dialogs are fakes that the map's stand-in
# (map/MapModel.h) drives the way their classes behave.
set(object_tests ${CMAKE_CURRENT_LIST_DIR}/object)
set(object_fakes model/Exit.h model/Submap.h model/MapSymbol.h model/IconSymbol.h model/ConnSymbol.h
    model/SymbolType.h model/Xbase.h model/Globals.h widgets classes appmgr/AppManager.h registration/App.h
    registration/MenuBarManager.h registration/ObjMenuManager.h registration/ToolPalManager.h
    objdialogs/Hidden.h objdialogs/SelectedObjectsBox.h dialogs/Dialog.h dialogs/MessageBoxes.h)
foreach(t objects status selection)
  if(NOT EXISTS ${object_tests}/test_${t}.cpp)
    continue()
  endif()
  mapgui_gtest(mapgui_model_test_object_${t} SOURCES ${object_tests}/test_${t}.cpp
               REAL mapgui_model_object mapgui_model_map mapgui_model_activemap mapgui_model_atlas
                    mapgui_model_active mapgui_model mapgui_objdialogs mapgui_mapdb mapgui_layout
                    mapgui_graphlayout mapgui_registration
               FAKES ${object_fakes}
               LINKS libqzw libqz libhostutil libzrot libcontainers qztest)
endforeach()
# The acknowledgement reaches trapd's stream.
if(TARGET mapgui_model_test_object_status)
  target_compile_definitions(mapgui_model_test_object_status PRIVATE
    TRAPD_CONF="${PROJECT_SOURCE_DIR}/admin/trapd/trapd.conf")
  add_dependencies(mapgui_model_test_object_status trapd)
endif()
