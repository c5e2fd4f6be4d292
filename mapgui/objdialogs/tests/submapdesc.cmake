# The submap dialog on a private X server over the program's real model with
# the real object and map databases: every real library the program links
# except the submap window, which stays its recording fake (an opened submap
# is a window constructed for it, and the memory warnings are asked through
# its scripted map window), the dialog base and this group's own code; the
# fakes of what is left (the other dialogs among them).
set(objsubmapdesc_tests ${CMAKE_CURRENT_LIST_DIR}/submapdesc)
set(objsubmapdesc_real ${mapgui_real})
# The other object dialogs stay recorded calls: the tests check what this one
# asks of them.
list(REMOVE_ITEM objsubmapdesc_real ${mapgui_objdialog_libs})
list(APPEND objsubmapdesc_real mapgui_dialogs_base mapgui_objdialogs_submapdesc)
list(REMOVE_ITEM objsubmapdesc_real mapgui_submapwin)
list(REMOVE_DUPLICATES objsubmapdesc_real)
mapgui_fakes_except(objsubmapdesc_fakes REAL ${objsubmapdesc_real} DIRS ${MAPGUI_DIRS})
foreach(t submap_create submap_describe)
  if(EXISTS ${objsubmapdesc_tests}/test_${t}.cpp)
    mapgui_gtest(mapgui_objdialogs_test_${t} SOURCES ${objsubmapdesc_tests}/test_${t}.cpp
                 REAL ${objsubmapdesc_real} FAKES ${objsubmapdesc_fakes}
                 LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                       libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                       PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
    target_compile_definitions(mapgui_objdialogs_test_${t} PRIVATE DIALOGS_TEST_DIR="${objsubmapdesc_tests}")
    target_include_directories(mapgui_objdialogs_test_${t} PRIVATE ${objsubmapdesc_tests}
                               ${MAPGUI_ROOT}/dialogs/tests/submaps ${MAPGUI_ROOT}/dialogs/tests/base)
  endif()
endforeach()
