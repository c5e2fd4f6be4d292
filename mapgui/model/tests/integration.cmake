# The map objects, submaps, icon and connection symbols and the map together:
# every real library the map program links, the application server and the
# registry among them, over the real object and map databases; only what the
# program itself still links as fakes (menus and tools, the dialogs) is
# faked. The graphical interface stays down (no resources), so no window
# opens and no X server is needed.
set(integration_tests ${CMAKE_CURRENT_LIST_DIR}/integration)
set(integration_real ${mapgui_real})
mapgui_fakes_except(integration_fakes REAL ${integration_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_model_test_integration
             SOURCES ${integration_tests}/test_model_together.cpp
             REAL ${integration_real} FAKES ${integration_fakes}
             LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets libqzw
                   libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X PkgConfig::MAPGUI_TIRPC
                   ${MAPGUI_GDBM_COMPAT})
# The golden file of the map read back after a restart.
target_compile_definitions(mapgui_model_test_integration PRIVATE INTEGRATION_GOLDEN_DIR="${integration_tests}/golden")
