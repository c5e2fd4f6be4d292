# The add-object palette on a private X server with the real map drawing
# widget, over the program's real model on the real object and map
# databases. The submap windows, the application manager and registry, the
# timers and the description dialog stay recording fakes: the tests see the
# provisional icon, the events and the query's timer through their calls.
set(addicon_tests ${CMAKE_CURRENT_LIST_DIR}/addicon)
set(addicon_real ${mapgui_real})
# The other object dialogs stay recorded calls: the tests check what this one
# asks of them.
list(REMOVE_ITEM addicon_real ${mapgui_objdialog_libs})
list(APPEND addicon_real mapgui_dialogs_base mapgui_objdialogs_addicon)
list(FILTER addicon_real EXCLUDE REGEX "^mapgui_(appmgr|registration)")
list(REMOVE_ITEM addicon_real mapgui_submapwin)
list(REMOVE_DUPLICATES addicon_real)
mapgui_fakes_except(addicon_fakes REAL ${addicon_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_objdialogs_test_add_icon SOURCES ${addicon_tests}/test_add_icon.cpp
             REAL ${addicon_real} FAKES ${addicon_fakes}
             LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                   libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                   PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
target_compile_definitions(mapgui_objdialogs_test_add_icon PRIVATE DIALOGS_TEST_DIR="${addicon_tests}")
target_include_directories(mapgui_objdialogs_test_add_icon PRIVATE ${addicon_tests}
                           ${MAPGUI_ROOT}/dialogs/tests/base ${MAPGUI_ROOT}/dialogs/tests/submaps
                           ${MAPGUI_ROOT}/widgets/src)
