# Tests of the window framework's bases (included after the fakes exist).
set(dir ${CMAKE_CURRENT_LIST_DIR}/tests)
mapgui_gtest(mapgui_classes_test_ptrlist SOURCES ${dir}/test_ptrlist.cpp REAL mapgui_fwbase)
mapgui_gtest(mapgui_classes_test_catalog SOURCES ${dir}/test_catalog.cpp REAL mapgui_fwbase)
mapgui_gtest(mapgui_classes_test_window_tree SOURCES ${dir}/test_window_tree.cpp
             REAL mapgui_classes mapgui_model FAKES model/Exit.h LINKS libcontainers)
mapgui_gtest(mapgui_classes_test_percent_layout SOURCES ${dir}/test_percent_layout.cpp
             REAL mapgui_classes mapgui_model FAKES model/Exit.h LINKS libcontainers qzguitest)
target_compile_definitions(mapgui_classes_test_percent_layout PRIVATE MAPGUI_TEST_DIR="${dir}")
mapgui_gtest(mapgui_classes_test_eui_resources SOURCES ${dir}/test_eui_resources.cpp REAL mapgui_fwbase LINKS qzguitest)
# Tests of the framework's window groups, one file per group.
foreach(group linked shell control display drag mainwin viewarea viewnode boxes tree channel applshell desk applboxes tools integration together)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/${group}.cmake)
endforeach()
