# The table of accepted request types with the program's message functions.
# Kept apart from the core so that tests serve a table of their own.
mapgui_library(mapgui_appmgr_table HEADERS
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/table/ApiRequestTypes.cpp)
target_include_directories(mapgui_appmgr_table PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_appmgr_table)
