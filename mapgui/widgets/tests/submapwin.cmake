# The submap window on the recording fakes of the model, the framework, the
# menus, the dialogs and the other widget groups; the application server and
# the registry are the program's own.
set(submapwin_tests ${CMAKE_CURRENT_LIST_DIR}/submapwin)
set(submapwin_fakes)
foreach(dir model layout classes appmgr registration dialogs objdialogs)
  file(GLOB hs RELATIVE ${MAPGUI_ROOT} ${MAPGUI_ROOT}/${dir}/*.h)
  list(APPEND submapwin_fakes ${hs})
endforeach()
# Real: the window base, the framework's catalogue and the string helpers they
# use, and the program's own application server and registry.
get_property(submapwin_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
# The menu managers and the commands the window's callbacks reach stay
# recorded calls: the tests check what the window asks of them.
list(REMOVE_ITEM submapwin_appreg ${mapgui_menu_managers} mapgui_registration_symcmds mapgui_registration_mapcmds
     mapgui_registration_submenus)
foreach(lib mapgui_classes mapgui_fwbase mapgui_model ${submapwin_appreg})
  get_target_property(real ${lib} MAPGUI_HEADERS)
  if(real)
    list(REMOVE_ITEM submapwin_fakes ${real})
  endif()
endforeach()
# The toolkit's dialog helpers hold the program's loop the server works from;
# its menu helpers are what the registry's menu groups build with (no window
# here has a menu bar).
list(APPEND submapwin_fakes widgets/Qzmap.h widgets/Pictures.h widgets/Create.h widgets/WidgetShield.h
     widgets/XzrUtil.h widgets/Dialogs.h widgets/Menus.h)
mapgui_gtest(mapgui_submapwin_test
  SOURCES ${submapwin_tests}/StandInMap.cpp ${submapwin_tests}/SubmapFixture.cpp
          ${submapwin_tests}/test_submap_window.cpp ${submapwin_tests}/test_callbacks.cpp
          ${submapwin_tests}/test_background.cpp ${submapwin_tests}/test_root_buttons.cpp
  REAL mapgui_submapwin mapgui_classes mapgui_fwbase mapgui_model ${submapwin_appreg}
  FAKES ${submapwin_fakes}
  LINKS qzguitest libqzw libqz libcontainers)
target_include_directories(mapgui_submapwin_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
target_compile_definitions(mapgui_submapwin_test PRIVATE SUBMAPWIN_GOLDEN_DIR="${submapwin_tests}/golden")
# The same window over the real map drawing widget, driven by XTest.
set(submapwin_realmap_fakes ${submapwin_fakes})
list(REMOVE_ITEM submapwin_realmap_fakes widgets/Qzmap.h widgets/Pictures.h)
mapgui_gtest(mapgui_submapwin_realmap_test
  SOURCES ${submapwin_tests}/StandInMap.cpp ${submapwin_tests}/SubmapFixture.cpp ${submapwin_tests}/test_real_map.cpp
  REAL mapgui_submapwin mapgui_widgets mapgui_pictures mapgui_classes mapgui_fwbase mapgui_model ${submapwin_appreg}
  FAKES ${submapwin_realmap_fakes}
  LINKS qzguitest libqzw libqz libcontainers Xtst)
target_include_directories(mapgui_submapwin_realmap_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
# The same window inside the framework's real windows, over the real model and
# widgets, on the fixture map of the framework's own integration tests (its
# stage is shared), with the program's own application server (no
# application connects); the menus and the dialogs stay recording fakes.
# Built only where every window group exists.
get_property(submapwin_framework_groups GLOBAL PROPERTY MAPGUI_FRAMEWORK_LIBS)
set(submapwin_framework_all TRUE)
foreach(lib mapgui_classes_linked mapgui_classes_shell mapgui_classes_mainwin mapgui_classes_control
            mapgui_classes_display mapgui_classes_drag mapgui_classes_viewarea mapgui_classes_viewnode
            mapgui_classes_scrolledbox mapgui_classes_boxes mapgui_classes_tree)
  if(NOT TARGET ${lib} OR NOT lib IN_LIST submapwin_framework_groups)
    set(submapwin_framework_all FALSE)
  endif()
endforeach()
if(submapwin_framework_all)
  set(submapwin_stage ${MAPGUI_ROOT}/classes/tests/integration)
  set(submapwin_framework_real ${mapgui_real})
  list(REMOVE_ITEM submapwin_framework_real ${mapgui_menu_managers} ${mapgui_dialog_libs})
  list(REMOVE_DUPLICATES submapwin_framework_real)
  mapgui_fakes_except(submapwin_framework_fakes REAL ${submapwin_framework_real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(mapgui_submapwin_framework_test
    SOURCES ${submapwin_stage}/WindowStage.cpp ${submapwin_tests}/test_on_framework.cpp
    REAL ${submapwin_framework_real} FAKES ${submapwin_framework_fakes}
    LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
          libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
          PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT} Threads::Threads)
  target_include_directories(mapgui_submapwin_framework_test PRIVATE ${submapwin_stage} ${MAPGUI_ROOT}/widgets/src)
  target_compile_definitions(mapgui_submapwin_framework_test PRIVATE INTEGRATION_TEST_DIR="${submapwin_stage}")
endif()
