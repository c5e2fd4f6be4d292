# The framework's windows together: the display shell built as the program's
# main builds it, over the real model, widgets, tree layout and every window
# group of the framework; a fixture map opened in the main window's view area.
# The application server and the registry are the program's own; the menus,
# the dialogs and the object dialogs stay recording fakes.
set(integration_window_tests ${CMAKE_CURRENT_LIST_DIR}/integration)
get_property(integration_window_groups GLOBAL PROPERTY MAPGUI_FRAMEWORK_LIBS)
# Built only where every window group it needs exists.
set(integration_window_all TRUE)
foreach(lib mapgui_classes_linked mapgui_classes_shell mapgui_classes_mainwin mapgui_classes_control
            mapgui_classes_display mapgui_classes_drag mapgui_classes_viewarea mapgui_classes_viewnode
            mapgui_classes_scrolledbox mapgui_classes_boxes mapgui_classes_tree)
  if(NOT TARGET ${lib} OR NOT lib IN_LIST integration_window_groups)
    set(integration_window_all FALSE)
  endif()
endforeach()
if(integration_window_all)
  set(integration_window_real ${mapgui_real})
  list(REMOVE_ITEM integration_window_real ${mapgui_menu_managers} ${mapgui_dialog_libs})
  list(REMOVE_DUPLICATES integration_window_real)
  mapgui_fakes_except(integration_window_fakes REAL ${integration_window_real} DIRS ${MAPGUI_DIRS})
  foreach(t views commands drags walk)
    mapgui_gtest(mapgui_classes_test_integration_${t}
                 SOURCES ${integration_window_tests}/WindowStage.cpp ${integration_window_tests}/test_${t}.cpp
                 REAL ${integration_window_real} FAKES ${integration_window_fakes}
                 LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                       libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                       PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT} Threads::Threads)
    target_include_directories(mapgui_classes_test_integration_${t} PRIVATE ${MAPGUI_ROOT}/widgets/src)
    target_compile_definitions(mapgui_classes_test_integration_${t} PRIVATE
                               INTEGRATION_TEST_DIR="${integration_window_tests}")
  endforeach()
endif()
