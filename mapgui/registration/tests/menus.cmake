# The menu managers' tests: merging real registration files through the real
# parser and registry, and the widgets, greying and invocation on Xvfb with
# the window and map scripted.
set(menus_tests ${CMAKE_CURRENT_LIST_DIR}/menus)
if(TARGET mapgui_registration_menus AND TARGET mapgui_registration_parse AND TARGET mapgui_registration_records
   AND TARGET mapgui_appmgr_core)
  set(menus_real mapgui_registration_menus mapgui_registration_loaders mapgui_registration_loading
      mapgui_registration_parse mapgui_registration_records mapgui_appmgr_core mapgui_appmgr mapgui_registration
      mapgui_model mapgui_model_symbols mapgui_model_active mapgui_model_atlas mapgui_mapdb mapgui_objdialogs)
  foreach(lib mapgui_appmgr_events)
    if(TARGET ${lib})
      list(APPEND menus_real ${lib})
    endif()
  endforeach()
  set(menus_links libqzw libqz libhostutil libcontainers libzrot libzrsec libzrotwire qztest qzguitest)
  set(menus_loading ${CMAKE_CURRENT_LIST_DIR}/loading)

  mapgui_fakes_except(menus_merge_fakes REAL ${menus_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_registration_test_menus_merge
               SOURCES ${menus_tests}/test_merge.cpp ${menus_tests}/Unauthorized.cpp ${menus_loading}/NoRequests.cpp
               REAL ${menus_real} FAKES ${menus_merge_fakes} LINKS ${menus_links})
  target_compile_definitions(mapgui_registration_test_menus_merge PRIVATE
                             MENUS_TEST_DIR="${menus_tests}"
                             REGISTRATION_FILES_DIR="${CMAKE_CURRENT_LIST_DIR}/../files"
                             QZW_BASE_FIELDS="${CMAKE_SOURCE_DIR}/platform/qzw_fields/base.fields")
  target_include_directories(mapgui_registration_test_menus_merge PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..
                             ${menus_loading} $<TARGET_PROPERTY:libzrsec,INTERFACE_INCLUDE_DIRECTORIES>)
endif()

# The widgets on Xvfb: the toolkit's creation layer and widget shield are
# real, the window and the map scripted fakes. The managers' calls of
# Action::invoke and AppManager::startCommand are wrapped by the linker so
# the test sees what a choice reaches.
if(TARGET mapgui_registration_menus AND TARGET mapgui_registration_parse AND TARGET mapgui_registration_records
   AND TARGET mapgui_appmgr_core AND TARGET mapgui_toolkit)
  set(menus_gui_real ${menus_real} mapgui_toolkit mapgui_signals mapgui_fwbase)
  mapgui_fakes_except(menus_gui_fakes REAL ${menus_gui_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_registration_test_menus_widgets
               SOURCES ${menus_tests}/test_widgets.cpp ${menus_tests}/Unauthorized.cpp ${menus_loading}/NoRequests.cpp
               REAL ${menus_gui_real} FAKES ${menus_gui_fakes} LINKS ${menus_links} Xtst)
  target_compile_definitions(mapgui_registration_test_menus_widgets PRIVATE
                             MENUS_TEST_DIR="${menus_tests}"
                             REGISTRATION_FILES_DIR="${CMAKE_CURRENT_LIST_DIR}/../files")
  target_include_directories(mapgui_registration_test_menus_widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..
                             ${menus_loading} $<TARGET_PROPERTY:libzrsec,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_options(mapgui_registration_test_menus_widgets PRIVATE
    "LINKER:--wrap=_ZN6Action6invokeEP8MenuItemP3MapP6SubmapPK15QZwObjectIdListjP10_WidgetRec"
    "LINKER:--wrap=_ZN10AppManager12startCommandEP7CommandPK15QZwObjectIdListPKcS6_P16QZwFieldBindListP10_WidgetRec")
endif()
