# The checks of proposed map and snapshot names.
set(dlgnames_src ${CMAKE_CURRENT_LIST_DIR}/names)
mapgui_library(mapgui_dialogs_names UNLANDED
               HEADERS dialogs/MapNames.h
               SOURCES ${dlgnames_src}/MapName.cpp
               LINKS libqzw libhostutil libcontainers)
target_include_directories(mapgui_dialogs_names PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>
                           $<TARGET_PROPERTY:libhostutil,INTERFACE_INCLUDE_DIRECTORIES>)
# Lands with the other dialog groups; a MAPGUI_WITH_PENDING build links it now.
set_property(GLOBAL APPEND PROPERTY MAPGUI_PENDING_DIALOG_LIBS mapgui_dialogs_names)
