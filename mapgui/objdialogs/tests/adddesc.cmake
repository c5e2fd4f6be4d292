# The add and describe dialog on a private X server over the program's real
# model, object database, registry and application manager, the dialog base
# and this group's code; the owners, the attribute, selection-name and
# target dialogs (other groups) are their recording fakes.
set(adddesc_tests ${CMAKE_CURRENT_LIST_DIR}/adddesc)
set(adddesc_real ${mapgui_real})
# The other object dialogs stay recorded calls: the tests check what this one
# asks of them.
list(REMOVE_ITEM adddesc_real ${mapgui_objdialog_libs})
list(APPEND adddesc_real mapgui_dialogs_base mapgui_objdialogs_adddesc)
list(REMOVE_DUPLICATES adddesc_real)
mapgui_fakes_except(adddesc_fakes REAL ${adddesc_real} DIRS ${MAPGUI_DIRS})
foreach(t add_describe add_describe_apps)
  mapgui_gtest(mapgui_objdialogs_test_${t} SOURCES ${adddesc_tests}/test_${t}.cpp
               REAL ${adddesc_real} FAKES ${adddesc_fakes}
               LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                     libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                     PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
  target_compile_definitions(mapgui_objdialogs_test_${t} PRIVATE DIALOGS_TEST_DIR="${adddesc_tests}")
  target_include_directories(mapgui_objdialogs_test_${t} PRIVATE ${adddesc_tests}
                             ${MAPGUI_ROOT}/dialogs/tests/desc ${MAPGUI_ROOT}/dialogs/tests/base)
endforeach()
