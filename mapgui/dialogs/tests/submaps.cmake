# The submap list on a private X server over the program's real model, the
# real object and map databases and the real submap deletion: every real
# library the program links except the submap window, which stays its
# recording fake (an opened submap is a window constructed for it), the
# dialog base and the list's own code; the fakes of what is left (the map
# description and the object dialogs among them).
set(dlgsubmaps_tests ${CMAKE_CURRENT_LIST_DIR}/submaps)
set(dlgsubmaps_real ${mapgui_real} mapgui_dialogs_base mapgui_dialogs_submaps)
# Set As Home is seen in the description's recorded call.
list(REMOVE_ITEM dlgsubmaps_real mapgui_submapwin mapgui_dialogs_desc ${mapgui_objdialog_libs})
list(REMOVE_DUPLICATES dlgsubmaps_real)
mapgui_fakes_except(dlgsubmaps_fakes REAL ${dlgsubmaps_real} DIRS ${MAPGUI_DIRS})
foreach(t submap_list submap_find)
  if(EXISTS ${dlgsubmaps_tests}/test_${t}.cpp)
    mapgui_gtest(mapgui_dialogs_test_${t} SOURCES ${dlgsubmaps_tests}/test_${t}.cpp
                 REAL ${dlgsubmaps_real} FAKES ${dlgsubmaps_fakes}
                 LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                       libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                       PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
    target_compile_definitions(mapgui_dialogs_test_${t} PRIVATE DIALOGS_TEST_DIR="${dlgsubmaps_tests}")
    target_include_directories(mapgui_dialogs_test_${t} PRIVATE ${dlgsubmaps_tests} ${CMAKE_CURRENT_LIST_DIR}/base)
  endif()
endforeach()
