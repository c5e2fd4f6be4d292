set(dir ${CMAKE_CURRENT_LIST_DIR}/tests)
mapgui_gtest(mapgui_model_test_helpers SOURCES ${dir}/test_helpers.cpp REAL mapgui_model
             FAKES model/Exit.h LINKS libqzw libcontainers)
# The groups' own tests.
foreach(group base start atlas map active)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/${group}.cmake OPTIONAL)
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/tests/iconconn.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/tests/object.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/tests/submap.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/tests/symbol.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/tests/integration.cmake OPTIONAL)
