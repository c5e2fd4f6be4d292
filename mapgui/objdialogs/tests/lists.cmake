# The selected-objects box and the hidden-objects dialog on a private X
# server over the program's real model and the real object and map
# databases: every real library the program links except the submap window
# (a recording fake: the submaps are not displayed), the dialog base and the
# two dialogs' own code; the fakes of what is left, the other object dialogs
# among them. The map stage is the submap list's.
set(objlists_tests ${CMAKE_CURRENT_LIST_DIR}/lists)
set(objlists_real ${mapgui_real})
# The other object dialogs stay recorded calls: the tests check what this one
# asks of them.
list(REMOVE_ITEM objlists_real ${mapgui_objdialog_libs})
list(APPEND objlists_real mapgui_dialogs_base mapgui_objdialogs_lists)
list(REMOVE_ITEM objlists_real mapgui_submapwin)
list(REMOVE_DUPLICATES objlists_real)
mapgui_fakes_except(objlists_fakes REAL ${objlists_real} DIRS ${MAPGUI_DIRS})
foreach(t selected_objects hidden_objects)
  if(EXISTS ${objlists_tests}/test_${t}.cpp)
    mapgui_gtest(mapgui_objdialogs_test_${t} SOURCES ${objlists_tests}/test_${t}.cpp
                 REAL ${objlists_real} FAKES ${objlists_fakes}
                 LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                       libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                       PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
    target_compile_definitions(mapgui_objdialogs_test_${t} PRIVATE DIALOGS_TEST_DIR="${objlists_tests}")
    target_include_directories(mapgui_objdialogs_test_${t} PRIVATE ${objlists_tests}
                               ${MAPGUI_ROOT}/dialogs/tests/submaps ${MAPGUI_ROOT}/dialogs/tests/base)
  endif()
endforeach()
