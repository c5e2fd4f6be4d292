# The map commands on the program's own code: the map model over the real
# object and map databases, the real application manager and the real event
# senders; the message boxes, the dialogs and the other menu groups are the
# fakes the program links until they land. No display: the windows have no
# widgets.
set(mapcmds_tests ${CMAKE_CURRENT_LIST_DIR}/mapcmds)
# The other pending groups stay fakes, also in a build that links them all.
set(mapcmds_real ${mapgui_real})
get_property(mapcmds_pending GLOBAL PROPERTY MAPGUI_PENDING_LIBS)
if(mapcmds_pending)
  list(REMOVE_ITEM mapcmds_real ${mapcmds_pending})
endif()
list(APPEND mapcmds_real mapgui_registration_mapcmds)
# The questions and errors are read from the boxes' recorded calls.
list(REMOVE_ITEM mapcmds_real ${mapgui_dialog_libs})
mapgui_fakes_except(mapcmds_fakes REAL ${mapcmds_real} DIRS ${MAPGUI_DIRS})
set(mapcmds_links libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets libqzw
    libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X PkgConfig::MAPGUI_TIRPC
    ${MAPGUI_GDBM_COMPAT})
mapgui_gtest(mapgui_registration_test_mapcmds
             SOURCES ${mapcmds_tests}/test_submap_delete.cpp ${mapcmds_tests}/test_map_commands.cpp
                     ${mapcmds_tests}/test_object_commands.cpp ${mapcmds_tests}/test_help_menu.cpp
             REAL ${mapcmds_real} FAKES ${mapcmds_fakes} LINKS ${mapcmds_links})
