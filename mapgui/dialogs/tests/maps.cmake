# The map dialogs on a private X server over the real atlas, map database,
# map registry and object database: every real library the program links,
# the dialog base with its boxes, the name checks and the dialogs' own code;
# the fakes of what is left (the other dialogs among them).
set(dlgmaps_tests ${CMAKE_CURRENT_LIST_DIR}/maps)
set(dlgmaps_real ${mapgui_real} mapgui_dialogs_base mapgui_dialogs_names mapgui_dialogs_maps)
list(REMOVE_DUPLICATES dlgmaps_real)
mapgui_fakes_except(dlgmaps_fakes REAL ${dlgmaps_real} DIRS ${MAPGUI_DIRS})
foreach(t avail_maps save_map_as snapshots)
  if(EXISTS ${dlgmaps_tests}/test_${t}.cpp)
    mapgui_gtest(mapgui_dialogs_test_${t} SOURCES ${dlgmaps_tests}/test_${t}.cpp
                 REAL ${dlgmaps_real} FAKES ${dlgmaps_fakes}
                 LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                       libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                       PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
    target_include_directories(mapgui_dialogs_test_${t} PRIVATE ${dlgmaps_tests} ${CMAKE_CURRENT_LIST_DIR}/base)
    target_compile_definitions(mapgui_dialogs_test_${t} PRIVATE DIALOGS_TEST_DIR="${dlgmaps_tests}")
  endif()
endforeach()
