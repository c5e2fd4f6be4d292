set(dir ${CMAKE_CURRENT_LIST_DIR}/tests)
mapgui_gtest(mapgui_appmgr_test_path_manager SOURCES ${dir}/test_path_manager.cpp
             REAL mapgui_appmgr mapgui_model FAKES model/Exit.h LINKS libcontainers libqz)
target_include_directories(mapgui_appmgr_test_path_manager PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
foreach(group core table requests_reg requests_map requests_sub events)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/${group}.cmake OPTIONAL)
endforeach()
