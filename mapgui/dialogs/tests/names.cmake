# The name checks over the real atlas, map database and read-write maps with
# their snapshots: every real library the program links, the checks' own, and
# the fakes of what is left.
include_guard(GLOBAL)
set(dlgnames_tests ${CMAKE_CURRENT_LIST_DIR}/names)
set(dlgnames_real ${mapgui_real} mapgui_dialogs_names)
list(REMOVE_DUPLICATES dlgnames_real)
mapgui_fakes_except(dlgnames_fakes REAL ${dlgnames_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_dialogs_test_map_names SOURCES ${dlgnames_tests}/test_map_names.cpp
             REAL ${dlgnames_real} FAKES ${dlgnames_fakes}
             LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                   libqzw libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                   PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
