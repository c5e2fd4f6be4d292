# Submap, object, configuration, help and verification requests with their
# message functions.
set(requests_sub_dir ${CMAKE_CURRENT_LIST_DIR}/requests_sub)
include(${CMAKE_CURRENT_LIST_DIR}/requests_support.cmake)
mapgui_library(mapgui_appmgr_requests_sub HEADERS appmgr/Requests.h
               SOURCES ${requests_sub_dir}/SubmapRequests.cpp
                       ${requests_sub_dir}/ObjectRequests.cpp ${requests_sub_dir}/HelpRequests.cpp
                       ${requests_sub_dir}/VerifyRequests.cpp ${requests_sub_dir}/SubmapMessages.cpp
                       ${requests_sub_dir}/ObjectMessages.cpp ${requests_sub_dir}/HelpMessages.cpp
               LINKS mapgui_appmgr_requests_support)
target_include_directories(mapgui_appmgr_requests_sub PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                           $<TARGET_PROPERTY:libqzw,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_appmgr_requests_sub)
