# The submap list: the hierarchy of a map's submaps, its orderings, finding by
# pattern and the commands on the chosen submap.
set(dlgsubmaps_src ${CMAKE_CURRENT_LIST_DIR}/submaps)
mapgui_library(mapgui_dialogs_submaps
               HEADERS dialogs/SubmapList.h
               SOURCES ${dlgsubmaps_src}/SubmapDialog.cpp ${dlgsubmaps_src}/SubmapHierarchy.cpp
                       ${dlgsubmaps_src}/SubmapCommands.cpp ${dlgsubmaps_src}/SubmapFind.cpp
               LINKS libqzw libqzregexp libcontainers)
target_include_directories(mapgui_dialogs_submaps PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_DIALOG_LIBS mapgui_dialogs_submaps)
