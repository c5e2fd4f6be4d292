# The symbol dialogs on a private X server over the program's real model with
# the real object and map databases: every real library the program links
# except the submap window, which stays its recording fake, the dialog base
# and this group's own code; the fakes of what is left (the submap
# description among them, whose openings the tests read from its calls).
set(objsymdesc_tests ${CMAKE_CURRENT_LIST_DIR}/symdesc)
set(objsymdesc_real ${mapgui_real})
# The other object dialogs stay recorded calls: the tests check what this one
# asks of them.
list(REMOVE_ITEM objsymdesc_real ${mapgui_objdialog_libs})
list(APPEND objsymdesc_real mapgui_dialogs_base mapgui_objdialogs_symdesc)
list(REMOVE_ITEM objsymdesc_real mapgui_submapwin)
list(REMOVE_DUPLICATES objsymdesc_real)
mapgui_fakes_except(objsymdesc_fakes REAL ${objsymdesc_real} DIRS ${MAPGUI_DIRS})
foreach(t symbol_describe change_type target_objects)
  if(EXISTS ${objsymdesc_tests}/test_${t}.cpp)
    mapgui_gtest(mapgui_objdialogs_test_${t} SOURCES ${objsymdesc_tests}/test_${t}.cpp
                 REAL ${objsymdesc_real} FAKES ${objsymdesc_fakes}
                 LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                       libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                       PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
    target_compile_definitions(mapgui_objdialogs_test_${t} PRIVATE DIALOGS_TEST_DIR="${objsymdesc_tests}")
    target_include_directories(mapgui_objdialogs_test_${t} PRIVATE ${objsymdesc_tests}
                               ${MAPGUI_ROOT}/dialogs/tests/submaps ${MAPGUI_ROOT}/dialogs/tests/base
                               ${MAPGUI_ROOT}/widgets/src)
  endif()
endforeach()
