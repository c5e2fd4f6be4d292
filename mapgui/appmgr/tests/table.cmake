# The program's request table under the real dispatcher, with the real
# message functions it names: the landed code of the map program as the
# program links it, the fakes of the rest.
set(table_tests ${CMAKE_CURRENT_LIST_DIR}/table)
set(table_real ${mapgui_real} mapgui_appmgr_core mapgui_appmgr_table mapgui_appmgr_requests_reg
               mapgui_appmgr_requests_map mapgui_appmgr_requests_sub)
list(REMOVE_DUPLICATES table_real)
mapgui_fakes_except(table_fakes REAL ${table_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_appmgr_test_table SOURCES ${table_tests}/test_table.cpp
             REAL ${table_real} FAKES ${table_fakes}
             LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets libqzw
                   libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X PkgConfig::MAPGUI_TIRPC
                   ${MAPGUI_GDBM_COMPAT})
target_include_directories(mapgui_appmgr_test_table PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
