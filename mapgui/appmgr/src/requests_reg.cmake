# The handlers and message functions of the registration requests:
# applications and actions, registration contexts and the update lock, menus
# and menu items, object-menu items, tool palette items and undo.
set(requests_reg_dir ${CMAKE_CURRENT_LIST_DIR}/requests_reg)
include(${CMAKE_CURRENT_LIST_DIR}/requests_support.cmake)
mapgui_library(mapgui_appmgr_requests_reg
               HEADERS appmgr/Requests.h
               SOURCES ${requests_reg_dir}/RegRequestSupport.cpp ${requests_reg_dir}/RegFilePath.cpp
                       ${requests_reg_dir}/MenuPath.cpp ${requests_reg_dir}/UpdateState.cpp
                       ${requests_reg_dir}/AppRequests.cpp ${requests_reg_dir}/ActionRequests.cpp
                       ${requests_reg_dir}/ContextRequests.cpp ${requests_reg_dir}/MenuRequestSteps.cpp
                       ${requests_reg_dir}/MenuRequests.cpp ${requests_reg_dir}/ObjMenuRequests.cpp
                       ${requests_reg_dir}/ToolRequests.cpp ${requests_reg_dir}/AppMessages.cpp
                       ${requests_reg_dir}/ContextMessages.cpp ${requests_reg_dir}/MenuMessages.cpp
                       ${requests_reg_dir}/ObjMenuMessages.cpp ${requests_reg_dir}/ToolMessages.cpp
               LINKS libqzw libqz libcontainers mapgui_appmgr_requests_support)
target_include_directories(mapgui_appmgr_requests_reg PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_appmgr_requests_reg)
