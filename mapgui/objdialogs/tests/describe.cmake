# The description of existing objects on a private X server over the
# program's real model, the real object and map databases, the application
# manager with applications on real channels and the dialog base: every real
# library the program links, the base and this group's code; the add and
# describe dialog, the attribute dialog and the other object dialogs are
# their recording fakes.
set(describe_tests ${CMAKE_CURRENT_LIST_DIR}/describe)
set(describe_real ${mapgui_real})
# The other object dialogs stay recorded calls: the tests check what this one
# asks of them.
list(REMOVE_ITEM describe_real ${mapgui_objdialog_libs})
list(APPEND describe_real mapgui_dialogs_base mapgui_objdialogs_describe)
list(REMOVE_DUPLICATES describe_real)
mapgui_fakes_except(describe_fakes REAL ${describe_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_objdialogs_test_describe
             SOURCES ${describe_tests}/test_describe.cpp ${describe_tests}/test_describe_verify.cpp
             REAL ${describe_real} FAKES ${describe_fakes}
             LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                   libqzw libzrot qztest qzguitest Xtst ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                   PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
target_compile_definitions(mapgui_objdialogs_test_describe PRIVATE DIALOGS_TEST_DIR="${describe_tests}")
target_include_directories(mapgui_objdialogs_test_describe PRIVATE ${describe_tests}
                           ${MAPGUI_ROOT}/dialogs/tests/base ${MAPGUI_ROOT}/dialogs/tests/desc)
