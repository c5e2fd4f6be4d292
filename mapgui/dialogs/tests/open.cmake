# Opening dialogs by kind on a private X server: the program's real function
# table, menu managers, parser and registry over the real object database,
# merging registration files of the test's own, so that a chosen menu-bar or
# object-menu item reaches the opening; the windows and maps are scripted
# fakes (the menus' own station), and every dialog opener is its recording
# fake.
set(dlgopen_tests ${CMAKE_CURRENT_LIST_DIR}/open)
set(dlgopen_station ${MAPGUI_ROOT}/registration/tests/menus)
set(dlgopen_loading ${MAPGUI_ROOT}/registration/tests/loading)
if(TARGET mapgui_registration_menus AND TARGET mapgui_registration_parse AND TARGET mapgui_registration_records
   AND TARGET mapgui_appmgr_core AND TARGET mapgui_toolkit)
  set(dlgopen_real mapgui_dialogs_open mapgui_registration_menus mapgui_registration_loaders
      mapgui_registration_loading mapgui_registration_parse mapgui_registration_records mapgui_appmgr_core
      mapgui_appmgr mapgui_registration mapgui_model mapgui_model_symbols mapgui_model_active mapgui_model_atlas
      mapgui_mapdb mapgui_objdialogs mapgui_toolkit mapgui_signals mapgui_fwbase)
  if(TARGET mapgui_appmgr_events)
    list(APPEND dlgopen_real mapgui_appmgr_events)
  endif()
  mapgui_fakes_except(dlgopen_fakes REAL ${dlgopen_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_dialogs_test_open_dialog
               SOURCES ${dlgopen_tests}/test_open_dialog.cpp ${dlgopen_loading}/NoRequests.cpp
               REAL ${dlgopen_real} FAKES ${dlgopen_fakes}
               LINKS libqzw libqz libhostutil libcontainers libzrot libzrsec libzrotwire qztest qzguitest Xtst)
  target_include_directories(mapgui_dialogs_test_open_dialog PRIVATE ${dlgopen_station} ${dlgopen_loading}
                             ${MAPGUI_ROOT}/registration
                             $<TARGET_PROPERTY:libzrsec,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(mapgui_dialogs_test_open_dialog PRIVATE
                             REGISTRATION_FILES_DIR="${MAPGUI_ROOT}/registration/files")
endif()

# The symbol popup's functions on a real submap window: the window's own
# fixture and real libraries, this group's code, and the recording fakes of
# the rest of the program (the other dialogs and the menus among them).
set(dlgpopup_fixture ${MAPGUI_ROOT}/widgets/tests/submapwin)
get_property(dlgpopup_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
set(dlgpopup_real mapgui_dialogs_open mapgui_submapwin mapgui_classes mapgui_fwbase mapgui_model ${dlgpopup_appreg})
set(dlgpopup_fakes)
foreach(dir model layout classes appmgr registration dialogs objdialogs)
  file(GLOB hs RELATIVE ${MAPGUI_ROOT} ${MAPGUI_ROOT}/${dir}/*.h)
  list(APPEND dlgpopup_fakes ${hs})
endforeach()
mapgui_real_headers(dlgpopup_real_headers ${dlgpopup_real})
list(REMOVE_ITEM dlgpopup_fakes ${dlgpopup_real_headers})
# The toolkit's fakes the fixture scripts into real Motif widgets.
list(APPEND dlgpopup_fakes widgets/Qzmap.h widgets/Pictures.h widgets/Create.h widgets/WidgetShield.h
     widgets/XzrUtil.h widgets/Dialogs.h widgets/Menus.h)
mapgui_gtest(mapgui_dialogs_test_open_popup
             SOURCES ${dlgpopup_fixture}/StandInMap.cpp ${dlgpopup_fixture}/SubmapFixture.cpp
                     ${dlgopen_tests}/test_popup_functions.cpp
             REAL ${dlgpopup_real} FAKES ${dlgpopup_fakes}
             LINKS qzguitest libqzw libqz libcontainers)
target_include_directories(mapgui_dialogs_test_open_popup PRIVATE ${dlgpopup_fixture} ${MAPGUI_ROOT}/widgets/src)
