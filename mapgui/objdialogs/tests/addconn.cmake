# The add-connection dialog on a private X server over the program's real
# model, the real object and map databases, real submap windows and the
# application manager with registered applications on real channels: every
# real library the program links, the dialog base and this group's own code;
# the add dialog it opens (and the other object dialogs) are recording fakes.
set(addconn_tests ${CMAKE_CURRENT_LIST_DIR}/addconn)
set(addconn_real ${mapgui_real})
# The other object dialogs stay recorded calls: the tests check what this one
# asks of them.
list(REMOVE_ITEM addconn_real ${mapgui_objdialog_libs})
list(APPEND addconn_real mapgui_dialogs_base mapgui_objdialogs_addconn)
list(REMOVE_DUPLICATES addconn_real)
mapgui_fakes_except(addconn_fakes REAL ${addconn_real} DIRS ${MAPGUI_DIRS})
foreach(t add_conn add_conn_verify)
  if(EXISTS ${addconn_tests}/test_${t}.cpp)
    mapgui_gtest(mapgui_objdialogs_test_${t} SOURCES ${addconn_tests}/test_${t}.cpp
                 REAL ${addconn_real} FAKES ${addconn_fakes}
                 LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                       libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                       PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
    target_compile_definitions(mapgui_objdialogs_test_${t} PRIVATE DIALOGS_TEST_DIR="${addconn_tests}")
    target_include_directories(mapgui_objdialogs_test_${t} PRIVATE ${addconn_tests}
                               ${MAPGUI_ROOT}/dialogs/tests/base ${MAPGUI_ROOT}/dialogs/tests/desc
                               ${MAPGUI_ROOT}/widgets/src ${MAPGUI_ROOT}/appmgr/src)
  endif()
endforeach()
