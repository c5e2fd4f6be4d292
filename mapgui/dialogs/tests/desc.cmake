# The map description dialog and the legend on a private X server over the
# program's real model, the real object and map databases, the map registry
# and the application manager: every real library the program links, the
# dialog base, the name checks and this group's own code, and the fakes of
# what is left (the other dialogs and the object dialogs among them).
set(dlgdesc_tests ${CMAKE_CURRENT_LIST_DIR}/desc)
set(dlgdesc_real ${mapgui_real} mapgui_dialogs_base mapgui_dialogs_names mapgui_dialogs_desc)
# The attribute dialog's answer is read from its recorded call.
list(REMOVE_ITEM dlgdesc_real ${mapgui_objdialog_libs})
list(REMOVE_DUPLICATES dlgdesc_real)
mapgui_fakes_except(dlgdesc_fakes REAL ${dlgdesc_real} DIRS ${MAPGUI_DIRS})
foreach(t map_desc map_config legend)
  mapgui_gtest(mapgui_dialogs_test_${t} SOURCES ${dlgdesc_tests}/test_${t}.cpp
               REAL ${dlgdesc_real} FAKES ${dlgdesc_fakes}
               LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                     libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                     PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
  target_compile_definitions(mapgui_dialogs_test_${t} PRIVATE DIALOGS_TEST_DIR="${dlgdesc_tests}")
  target_include_directories(mapgui_dialogs_test_${t} PRIVATE ${dlgdesc_tests} ${CMAKE_CURRENT_LIST_DIR}/base
                             ${MAPGUI_ROOT}/widgets/src ${MAPGUI_ROOT}/appmgr/src)
endforeach()
