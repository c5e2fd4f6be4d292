# The locate dialogs on a private X server over the program's real model and
# the real object and map databases: every real library the program links,
# the dialog base, the object search and the locate dialogs themselves, and
# the fakes of what is left (the other dialogs among them).
set(dlglocate_tests ${CMAKE_CURRENT_LIST_DIR}/locate)
set(dlglocate_real ${mapgui_real} mapgui_dialogs_base mapgui_dialogs_search mapgui_dialogs_locate)
list(REMOVE_DUPLICATES dlglocate_real)
mapgui_fakes_except(dlglocate_fakes REAL ${dlglocate_real} DIRS ${MAPGUI_DIRS})
foreach(t results criteria pictures)
  if(EXISTS ${dlglocate_tests}/test_locate_${t}.cpp)
    mapgui_gtest(mapgui_dialogs_test_locate_${t} SOURCES ${dlglocate_tests}/test_locate_${t}.cpp
                 REAL ${dlglocate_real} FAKES ${dlglocate_fakes}
                 LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                       libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                       PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
    target_compile_definitions(mapgui_dialogs_test_locate_${t} PRIVATE LOCATE_TEST_DIR="${dlglocate_tests}")
    target_include_directories(mapgui_dialogs_test_locate_${t} PRIVATE ${dlglocate_tests}
                               ${CMAKE_CURRENT_LIST_DIR}/base)
  endif()
endforeach()
