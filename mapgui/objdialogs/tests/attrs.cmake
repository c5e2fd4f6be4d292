# The attributes dialog, its field editors and the selection-name dialog on a
# private X server over the real model, object database and application
# manager (the map description tests' stage): this group's code, the dialog
# base and every real library the program links; the other object dialogs
# stay fakes.
set(objattrs_tests ${CMAKE_CURRENT_LIST_DIR}/attrs)
set(objattrs_real ${mapgui_real})
# The other object dialogs stay recorded calls: the tests check what this one
# asks of them.
list(REMOVE_ITEM objattrs_real ${mapgui_objdialog_libs})
list(APPEND objattrs_real mapgui_dialogs_base mapgui_objdialogs_attrs)
list(REMOVE_DUPLICATES objattrs_real)
mapgui_fakes_except(objattrs_fakes REAL ${objattrs_real} DIRS ${MAPGUI_DIRS})
foreach(t attributes field_editors selection_name)
  mapgui_gtest(mapgui_objdialogs_test_${t} SOURCES ${objattrs_tests}/test_${t}.cpp
               REAL ${objattrs_real} FAKES ${objattrs_fakes}
               LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                     libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                     PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
  target_compile_definitions(mapgui_objdialogs_test_${t} PRIVATE DIALOGS_TEST_DIR="${objattrs_tests}")
  target_include_directories(mapgui_objdialogs_test_${t} PRIVATE ${objattrs_tests}
                             ${MAPGUI_ROOT}/dialogs/tests/desc ${MAPGUI_ROOT}/dialogs/tests/base
                             ${MAPGUI_ROOT}/widgets/src ${MAPGUI_ROOT}/appmgr/src)
endforeach()
