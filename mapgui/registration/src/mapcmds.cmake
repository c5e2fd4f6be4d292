# The map window's remaining commands: refresh, redo layout, close snapshot,
# the highlight and object commands, deleting a submap and the help menu.
set(mapcmds_src ${CMAKE_CURRENT_LIST_DIR}/mapcmds)
mapgui_library(mapgui_registration_mapcmds
               HEADERS registration/MapCommands.h
               SOURCES ${mapcmds_src}/CommandText.cpp ${mapcmds_src}/OpenMapCheck.cpp ${mapcmds_src}/MapViewCommands.cpp
                       ${mapcmds_src}/ObjectCommands.cpp ${mapcmds_src}/SubmapDelete.cpp ${mapcmds_src}/HelpMenu.cpp
               LINKS libqzw libhostutil libcontainers)
target_include_directories(mapgui_registration_mapcmds PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                           $<TARGET_PROPERTY:libhostutil,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_APPREG_LIBS mapgui_registration_mapcmds)
