# The view sub-menus over the program's framework windows, the real map model
# and the real object and map databases (the fixture map of the framework's
# window tests, shown in the main window's view area). The registry's records
# stay recording fakes, so App's event senders are seen as calls; the menu
# managers and the dialogs are fakes too.
set(submenus_tests ${CMAKE_CURRENT_LIST_DIR}/submenus)
set(submenus_stage ${MAPGUI_ROOT}/classes/tests/integration)
get_property(submenus_framework GLOBAL PROPERTY MAPGUI_FRAMEWORK_LIBS)
set(submenus_buildable TRUE)
foreach(lib mapgui_registration_submenus mapgui_classes_linked mapgui_classes_shell mapgui_classes_mainwin
            mapgui_classes_control mapgui_classes_display mapgui_classes_drag mapgui_classes_viewarea
            mapgui_classes_viewnode mapgui_classes_scrolledbox mapgui_classes_boxes mapgui_classes_tree)
  if(NOT TARGET ${lib})
    set(submenus_buildable FALSE)
  elseif(NOT lib STREQUAL mapgui_registration_submenus AND NOT lib IN_LIST submenus_framework)
    set(submenus_buildable FALSE)
  endif()
endforeach()
if(submenus_buildable AND EXISTS ${submenus_stage}/WindowStage.cpp)
  set(submenus_real ${mapgui_real} mapgui_registration_submenus)
  # With the pending groups linked into the program, the other groups' code
  # stays out here: the stage's menu manager is a handle, not a manager.
  get_property(submenus_pending GLOBAL PROPERTY MAPGUI_PENDING_LIBS)
  foreach(lib ${submenus_pending})
    if(NOT lib STREQUAL mapgui_registration_submenus)
      list(REMOVE_ITEM submenus_real ${lib})
    endif()
  endforeach()
  # The records hold App; its senders live with the application server's
  # events. Both stay out so that the senders are the fakes' recorded calls.
  list(REMOVE_ITEM submenus_real mapgui_registration_records mapgui_appmgr_events ${mapgui_menu_managers} ${mapgui_dialog_libs})
  list(REMOVE_DUPLICATES submenus_real)
  mapgui_fakes_except(submenus_fakes REAL ${submenus_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_registration_test_submenus
               SOURCES ${submenus_stage}/WindowStage.cpp ${submenus_tests}/SubMenuStage.cpp
                       ${submenus_tests}/test_submenu_panes.cpp ${submenus_tests}/test_submenu_states.cpp
                       ${submenus_tests}/test_submenu_choices.cpp ${submenus_tests}/test_submenu_mnemonics.cpp
               REAL ${submenus_real} FAKES ${submenus_fakes}
               LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                     libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                     PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT} Threads::Threads)
  target_include_directories(mapgui_registration_test_submenus PRIVATE ${submenus_stage} ${MAPGUI_ROOT}/widgets/src
                             ${MAPGUI_ROOT}/registration/src/submenus)
  target_compile_definitions(mapgui_registration_test_submenus PRIVATE
                             INTEGRATION_TEST_DIR="${submenus_stage}" SUBMENUS_TEST_DIR="${submenus_tests}")
endif()

# Event 40 through the application server's real event senders, to
# applications connected over the real channel; no windows (the model's
# integration tests' server stage).
if(TARGET mapgui_registration_submenus AND EXISTS ${MAPGUI_ROOT}/model/tests/ServerStage.h)
  set(submenus_events_real ${mapgui_real} mapgui_registration_submenus)
  get_property(submenus_pending GLOBAL PROPERTY MAPGUI_PENDING_LIBS)
  foreach(lib ${submenus_pending})
    if(NOT lib STREQUAL mapgui_registration_submenus)
      list(REMOVE_ITEM submenus_events_real ${lib})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES submenus_events_real)
  mapgui_fakes_except(submenus_events_fakes REAL ${submenus_events_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_registration_test_submenus_events
               SOURCES ${submenus_tests}/test_submenu_events.cpp
               REAL ${submenus_events_real} FAKES ${submenus_events_fakes}
               LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                     libqzw libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                     PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
  target_include_directories(mapgui_registration_test_submenus_events PRIVATE ${MAPGUI_ROOT}/model/tests)
endif()
