# What the request handlers of every family share (RequestSupport.h). A
# static library each family links in its interface, so the program and any
# test that links one family link it too, and never twice.
include_guard(GLOBAL)
add_library(mapgui_appmgr_requests_support STATIC ${CMAKE_CURRENT_LIST_DIR}/RequestSupport.cpp)
target_link_libraries(mapgui_appmgr_requests_support PUBLIC mapgui_includes libqz)
target_include_directories(mapgui_appmgr_requests_support PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
