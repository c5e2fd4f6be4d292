# The request handlers of the open map: selections and alerts, the map as a
# whole, creating and deleting symbols, symbols and their attributes, with
# their message functions. Unlanded: only its own tests link it.
set(requests_map_src ${CMAKE_CURRENT_LIST_DIR}/requests_map)
include(${CMAKE_CURRENT_LIST_DIR}/requests_support.cmake)
mapgui_library(mapgui_appmgr_requests_map
               HEADERS appmgr/Requests.h
               SOURCES ${requests_map_src}/MapRequestSupport.cpp ${requests_map_src}/BringIntoView.cpp
                       ${requests_map_src}/SelectionRequests.cpp ${requests_map_src}/MapRequests.cpp
                       ${requests_map_src}/SymbolCreation.cpp ${requests_map_src}/SymbolRequests.cpp
                       ${requests_map_src}/SymbolAttributes.cpp
               LINKS mapgui_appmgr_requests_support)
target_include_directories(mapgui_appmgr_requests_map PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                           $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_appmgr_requests_map)
